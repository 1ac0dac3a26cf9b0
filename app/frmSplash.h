#pragma once
// The splash window shown while the main window loads.
#include <QWidget>

class QLabel;

namespace vel {

class frmSplash : public QWidget {
  Q_OBJECT
 public:
  explicit frmSplash(QWidget* parent = nullptr);

  QLabel* lblVersion;
  QLabel* lblProductName;
  QLabel* lblCompanyProduct;
  QLabel* lblCopyright;
  QLabel* lblPlatform;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// Places a window above all others, or back among them, without moving or sizing it.
void SetTopMost(QWidget& window);
void ClearTopMost(QWidget& window);

}  // namespace vel

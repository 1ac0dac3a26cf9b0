#pragma once
// Tables that the receiver reports in one reply as a flat list of pairs
// ("a1,b1,a2,b2,..."): the echo peaks of the ghost pattern (attenuation, delay), the
// jitter readings (value, frequency). The cells are kept as the receiver sent them and
// read as numbers only when one is handed out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::driver {

class PairTable {
 public:
  explicit PairTable(int rows) : mCells(static_cast<size_t>(rows) * 2) {}

  // Takes the table from a reply: one leading and one trailing double quote removed, the
  // rest split at ",". With at least two fields per row, row i (from 1) takes fields 2i-1
  // and 2i (from 1), each trimmed of blanks, and further fields are ignored; with fewer,
  // every cell is emptied. An empty cell then holds "---": the receiver gave nothing.
  // Only the fields the table uses are split off, whatever the reply's length.
  void Fill(std::string_view reply);
  // Whether Fill can take the reply as the receiver's table: it is not empty, and each
  // field that Fill would use (all of a reply too short for the table) is a number at its
  // start, "---" or nothing (FieldNumber). An empty line or garbage is no table.
  bool Takes(std::string_view reply) const;

  int Rows() const { return static_cast<int>(mCells.size() / 2); }
  // Cell of row `row` (1 to Rows()), column 0 (first of the pair) or 1; "" until the
  // first Fill.
  const std::string& Cell(int row, int column) const { return mCells[static_cast<size_t>(row - 1) * 2 + column]; }

 private:
  // The reply's fields, as far as the table uses them.
  std::vector<std::string> Fields(std::string_view reply) const;

  std::vector<std::string> mCells;
};

// The command layer's retry limit set for one exchange and put back on every path,
// also while an error unwinds (before the member's handler reads the error queue, so
// that the handler's own exchanges keep their repeats).
class ScopedRetryLimit {
 public:
  ScopedRetryLimit(int16_t& limit, int16_t value) : mLimit(limit), mSaved(limit) { mLimit = value; }
  ~ScopedRetryLimit() { mLimit = mSaved; }
  ScopedRetryLimit(const ScopedRetryLimit&) = delete;
  ScopedRetryLimit& operator=(const ScopedRetryLimit&) = delete;

 private:
  int16_t& mLimit;
  int16_t mSaved;
};

}  // namespace vel::driver

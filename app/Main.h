#pragma once
// The program's entry: one instance, the splash, the main window.
#include <string>

namespace vel {

// Runs the program with the QApplication already created; returns its exit code.
int Main(int argc, char** argv);

// A start refused before any library of the project may be called (one of them is of another
// build), said in a box too where somebody sees it: a screen (not offscreen or minimal) and a
// start by a user, for a program the bus started shows no box of its own. Qt's box itself, not
// MsgBox, which the platform library serves. Returns once the box is closed, at once where none
// is shown; a display that cannot be opened, or that goes while the box is open, ends the
// process with `status`.
void ShowStartRefusal(int& argc, char** argv, const std::string& text, int status);

// What Main sets on the application before any window shows: its names, the real message
// boxes, the event pump of the waits, and the rule that only the main window's unload
// ends the program.
void PrepareApplication();

// Seconds since midnight at which the splash may go: the day timer at its showing plus 2,
// rounded to the nearest whole second (halves to even).
double SplashEndTime(double timerAtShow);
// True once the splash has stood long enough: the timer has reached the end time, or
// the day has turned since the splash was shown (the timer restarted below the start).
bool SplashTimeIsUp(double timerNow, double timerAtShow, double endTime);

}  // namespace vel

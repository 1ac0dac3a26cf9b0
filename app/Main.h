#pragma once
// The program's entry: one instance, the splash, the main window.
namespace vel {

// Runs the program with the QApplication already created; returns its exit code.
int Main(int argc, char** argv);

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

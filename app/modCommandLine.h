#pragma once
// The command line of the program: the setup file to open, if any.
#include <string>

namespace vel {

// The whole command line: the arguments after the program's name joined by blanks, as
// one text (the way the program's command line always reached it).
std::string JoinCommandLine(int argc, char** argv);

// The setup file that a command line names, or "" for none. The first "/WQ" and the
// first "/ZWM" (any case) go; then the blanks around, one leading and one trailing
// double quote, and the blanks again. A path with "~" is taken to its long form.
//
// The two switches are taken only where they stand as words of their own (at the start
// or after a blank, and followed by a blank, a quote or the end): "/" separates folders
// here, and "/tmp/wqdata/a.vms" must not lose the "/wq" of its folder's name.
std::string CommandLineFile(const std::string& commandLine);

}  // namespace vel

#pragma once
// Velface: the enumerations that cross between the main program and the measurement-process
// plug-ins.
//
// Every enumeration has a fixed 32-bit underlying type and plain (unscoped) constants, so the
// names read as they do in setup files and settings, and any number read from a file fits
// the type without undefined behaviour (a stored mode 14 is `static_cast<VmModes>(14)`,
// which is vmATSC). The numbers are stored in setup files and the program's settings: they
// never change.
#include <cstdint>

namespace vel {

// The three switches of every parameter type (ISetup::Parameter).
enum MP_ACTIONS : int32_t {
  MP_MEASURE = 0,  // measured at each channel
  MP_DISPLAY = 1,  // shown in the results grid (fixed columns and measured parameters only)
  MP_SAVE = 2,     // written to the results file (a static setting: its header line)
};

// Direction of the line-break conversion of notes texts kept on one line of a setup file.
enum PCL_TYPES : int32_t {
  PCL_TO_TEXT = 0,  // CR LF -> the four characters "\r\n"
  PCL_TO_CODE = 1,  // "\r\n" -> CR LF
};

// The two places that have an X axis (ISetup::XAxis).
enum XA_DESTINATIONS : int32_t {
  XA_DISPLAY = 0,  // the main window's results grid
  XA_RESULT = 1,   // the results file
};

// What runs along the X axis of a destination.
enum XA_MODES : int32_t {
  XA_FREQUENCY = 0,   // the channels: one grid column / file line element per channel
  XA_PARAMETER = 1,   // the parameters: one grid column / group of fields per parameter
  XA_SELECTABLE = 2,  // the user transposes the grid; the results file follows the grid
};

// The receiver's operating modes, numbered as the drivers' KorModes; the text after "vm" is
// the receiver's own word for the mode in "SYST:MODE". KorModes has one more, korNTSC (15).
enum VmModes : int32_t {
  vmNYQI = 1,
  vmNYQM = 2,
  vmNYQN = 3,
  vmQAM = 4,    // family Ax
  vmQAMA = 5,
  vmJ83A = 6,   // family Dx
  vmJ83B = 7,   // family Ex
  vmJ83C = 8,   // family Dx
  vmMPEG = 9,
  vmM83A = 10,
  vmM83B = 11,
  vmM83C = 12,
  vmDVBT = 13,  // family Bx
  vmATSC = 14,  // family Cx
};

// The three texts of a result cell (IMeasure::Result). The grid shows prefix, value, one
// blank and postfix in one cell; the results file gives each its own field.
enum ResultFields : int32_t {
  rfPrefix = 0,   // the reply's status text before the value ("<", ">", "---", ...)
  rfValue = 1,
  rfPostfix = 2,
};

// What one call of IMeasure::Save does with the results file.
enum ResultSaveModes : int32_t {
  SM_SETUP = 1,        // create (replace) the file and write its header
  SM_MEASUREMENT = 2,  // append the results of one pass
  SM_ALL = 3,          // create the file: header, results and any measurement notes
  SM_NOTES = 4,        // append the measurement notes
  SM_CLOSE = 5,        // close the file
};

// The answer of ICheckHardware::Mode.
enum CheckResults : int32_t {
  CR_NotSupported = 0,  // the receiver lacks the option of the setup's standard
  CR_Supported = 1,     // the option is there, the receiver runs in another mode
  CR_Match = 2,         // the receiver already runs in the setup's mode
};

}  // namespace vel

#pragma once
// The five receiver families' profiles (Families.cpp) and the command sets that families
// add to the common one, one file per family (Cx.cpp: InstallCxCommands). A family's
// driver work adds its commands in its own file and names the installer in its row.
#include <string>

#include "sim/FamilyProfile.h"

namespace vel::sim {

FamilyProfile AxProfile();
FamilyProfile BxProfile();
FamilyProfile CxProfile();
FamilyProfile DxProfile();
FamilyProfile ExProfile();

// The commands every family shares: "SYST:MODE" (the fifteen standards' words), the
// family's SAW filter setting (only fitted filters are taken) and the common settings
// (sim/Settings.h: route, attenuators, reference, level unit, clock). Identity, options,
// error queue and screen buffer are the receiver's own (sim/Receiver.cpp); the level
// reading, the measurements in progress (sim/Readings.h) and the alarm statistics
// (sim/AlarmStatistics.h) are shared bodies that each family installs over its headers.
void InstallStandardCommands(Receiver& r);

// The QAM settings, readings, lock states and alarm statistics of an Ax receiver (Ax.cpp).
void InstallAxCommands(Receiver& r);

// The DVB-T settings and readings of a Bx receiver (Bx*.cpp).
void InstallBxCommands(Receiver& r);
// Measurements, carrier window, spectrum, responses, alarm statistics, noise (BxMeasure.cpp).
void InstallBxMeasureCommands(Receiver& r);

void InstallCxCommands(Receiver& r);
// Dx.cpp: the QAM settings, lock states and noise generator; DxMeasure.cpp: the
// measurements. Family Ex's receiver speaks the same set.
void InstallDxCommands(Receiver& r);
void InstallDxMeasureCommands(Receiver& r);
// A QAM receiver's integrating ratio: the ratio, then "(counted/integration)" in samples.
std::string QamBerReply(Receiver& rx, const std::string& ratio);
// Ex.cpp: the Dx set with J.83/B's orders of QAM and the segment errors' readings.
void InstallExCommands(Receiver& r);
// The settings the Cx driver writes and reads back (CxSettings.cpp).
void InstallCxSettingsCommands(Receiver& r);
// The ATSC adjacent-channel filter (CxInput.cpp).
void InstallCxInputCommands(Receiver& r);
// Level, quality, BER, locks, noise generator, crest factor, alarm statistics (CxMeasure1.cpp).
void InstallCxQualityCommands(Receiver& r);
// Spectrum, segment errors, pilot value, responses, echo pattern and jitter (CxMeasure2.cpp).
void InstallCxMeasure2Commands(Receiver& r);

}  // namespace vel::sim

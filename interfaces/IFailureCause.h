#pragma once
// IFailureCause: why a member of the plug-in that answers only True or False gave False.
// Implemented on the setup object, beside IMeasure and IDriver; the main program asks for it
// (a dynamic_cast, as for ICheckHardware) right after the False, and judges the failure by
// what happened on the link: a failure for which no reply came tells nothing of the receiver
// (a communication fault), every other one rests on what the receiver sent (an error it
// named, a reply the driver could not read).
#include <exception>

namespace vel {

class IFailureCause {
 public:
  virtual ~IFailureCause();

  // The failure met by the last IMeasure.SetConfiguration, GetConfiguration or Measure, or
  // IDriver.Test, that gave False: the error that made it False (of a measurement, the first
  // one for which no reply came, else its first error). Empty after a True, and when the
  // False came from no error (a channel outside the list).
  virtual std::exception_ptr LastFailure() = 0;
};

}  // namespace vel

/*
 * Lets the tests call a plug-in's object without its concrete class.
 */
#pragma once
#include <string>

class ITestThing {
 public:
  virtual ~ITestThing() = default;
  virtual std::string Hello() = 0;
};

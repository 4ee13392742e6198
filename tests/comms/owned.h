// Port records are plain data without a destructor; in a test a port on the
// stack is given up at the end of its scope, so it releases its areas there.
#pragma once

template <class Port>
struct Owned : Port {
  ~Owned() { this->Release(); }
};

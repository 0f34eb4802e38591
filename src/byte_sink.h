// The two interfaces that join the stages of the filter: input translation,
// reference expansion and output translation each hand their bytes to the
// next stage through a ByteSink, and the last stage puts them on a file
// through a RawOutput.
#ifndef PCTSWAP_BYTE_SINK_H
#define PCTSWAP_BYTE_SINK_H

#include <string_view>

namespace pctswap {

// Takes a stream of bytes in pieces of any size, empty ones included.
class ByteSink {
public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Puts bytes on a file or device as they are.
class RawOutput {
public:
  virtual ~RawOutput() = default;
  // Returns 0 once every byte is written, or the system's code for the
  // error that stopped the write.
  virtual int write_all(std::string_view bytes) = 0;
};

} // namespace pctswap

#endif

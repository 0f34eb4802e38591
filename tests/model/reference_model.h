// An independent model of what pctswap writes, kept to check the program
// against. It is written the plainest way: the whole input at once, one byte
// at a time, with none of the program's buffering, index or block handling,
// and it shares no code with the program.
#ifndef PCTSWAP_REFERENCE_MODEL_H
#define PCTSWAP_REFERENCE_MODEL_H

#include <string>
#include <vector>

namespace pctswap_model {

// The bytes the program writes to standard output when its input delivers
// blocks, one per read, from a disk file or pipe (device false) or from a
// character device such as a terminal (device true), and its environment
// holds entries in this order. Letter case is folded for ASCII letters only.
std::string expected_output(const std::vector<std::string> &environment,
                            const std::vector<std::string> &blocks,
                            bool device);

// The stages on their own, for checking the model itself.
std::string read_text(const std::vector<std::string> &blocks, bool device);
std::string expand(const std::vector<std::string> &environment,
                   const std::string &text);
std::string write_text(const std::string &bytes);

} // namespace pctswap_model

#endif

// Zone files made for a test, byte by byte, for what no zic would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ground/local_time.h"

// A leap second's record: its time, and the correction from then on.
struct CraftedLeap {
	std::int64_t at;
	std::int32_t correction;
};

// A TZif file of the second form: its transitions, the type each starts,
// the types as offset and DST flag, the footer, and its leap seconds.
std::vector<unsigned char> crafted_tzif(const std::vector<std::int64_t> &times,
					const std::vector<unsigned char> &type_of,
					const std::vector<epochconv::UtcOffset> &types, const std::string &footer,
					const std::vector<CraftedLeap> &leaps = {});

// A file of the second form with no types, no names and no footer, which
// glibc takes and answers, from past its data, as UTC.
std::vector<unsigned char> crafted_without_types();

// Writes bytes to a file, whole.
void write_file(const std::string &path, const std::vector<unsigned char> &bytes);
void write_file(const std::string &path, const std::string &bytes);
// A file's bytes; none if it cannot be read.
std::vector<unsigned char> read_bytes(const std::string &path);
std::string read_file(const std::string &path);

// A folder of the test's own under the test's temporary folder, named for
// the process, so that two runs at once share nothing.
std::string scratch_folder(const std::string &name);

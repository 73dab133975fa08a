// Zone files made for a test, byte by byte, for what no zic would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A TZif file of the second form: its transitions, the type each starts,
// the types as offset and DST flag, and the footer.
struct CraftedType {
	std::int32_t offset;
	bool dst;
};
std::vector<unsigned char> crafted_tzif(const std::vector<std::int64_t> &times,
					const std::vector<unsigned char> &type_of,
					const std::vector<CraftedType> &types, const std::string &footer);

// A file of the second form with no types, no names and no footer, which
// glibc takes and answers, from past its data, as UTC.
std::vector<unsigned char> crafted_without_types();

// Writes bytes to a file, whole.
void write_file(const std::string &path, const std::vector<unsigned char> &bytes);

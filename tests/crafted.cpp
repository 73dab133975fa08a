/*
 * Builds zone files in a byte vector, each part appended in the order the format lays down, and
 * writes and reads whole files for the tests. A zone file here is two blocks, each opened by a
 * header whose counts tell a reader where the later parts lie, so counts and data must agree. The
 * values themselves go in unchecked, which lets a test craft odd files.
 */
#include "crafted.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

void put_big_endian(std::vector<unsigned char> &out, std::uint64_t value, int bytes)
{
	for (int i = bytes - 1; i >= 0; i--)
		out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Makes 44 bytes: magic and version, 15 zeros, six counts. The counts follow the format's order,
// leap seconds before transitions, not that of the parameters.
void put_header(std::vector<unsigned char> &out, std::uint64_t times, std::uint64_t types, std::uint64_t chars,
		std::uint64_t leaps = 0)
{
	for (char c : std::string("TZif2"))
		out.push_back(static_cast<unsigned char>(c));
	out.resize(out.size() + 15);
	for (std::uint64_t count : { std::uint64_t{ 0 }, std::uint64_t{ 0 }, leaps, times, types, chars })
		put_big_endian(out, count, 4);
}

}  // namespace

std::vector<unsigned char> crafted_tzif(const std::vector<std::int64_t> &times,
					const std::vector<unsigned char> &type_of,
					const std::vector<epochconv::UtcOffset> &types, const std::string &footer,
					const std::vector<CraftedLeap> &leaps)
{
	std::vector<unsigned char> out;
	// A first block of one type, which glibc skips.
	put_header(out, 0, 1, 4);
	put_big_endian(out, 0, 4);
	out.insert(out.end(), { 0, 0, 'Z', 'Z', 'Z', 0 });
	put_header(out, times.size(), types.size(), 4, leaps.size());
	for (std::int64_t t : times)
		put_big_endian(out, static_cast<std::uint64_t>(t), 8);
	// The header counts only times, so type_of must be as long, or every part after it is read
	// shifted.
	out.insert(out.end(), type_of.begin(), type_of.end());
	for (const epochconv::UtcOffset &type : types) {
		// The cast keeps a negative offset's two's complement bits: -3600 goes out as ff ff f1 f0.
		put_big_endian(out, static_cast<std::uint32_t>(type.seconds), 4);
		out.insert(out.end(), { static_cast<unsigned char>(type.dst), 0 });
	}
	out.insert(out.end(), { 'Z', 'Z', 'Z', 0 });
	for (const CraftedLeap &leap : leaps) {
		put_big_endian(out, static_cast<std::uint64_t>(leap.at), 8);
		put_big_endian(out, static_cast<std::uint32_t>(leap.correction), 4);
	}
	out.push_back('\n');
	out.insert(out.end(), footer.begin(), footer.end());
	out.push_back('\n');
	return out;
}

std::vector<unsigned char> crafted_without_types()
{
	std::vector<unsigned char> out;
	put_header(out, 0, 0, 0);
	put_header(out, 0, 0, 0);
	out.insert(out.end(), { '\n', '\n' });
	return out;
}

void write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
	FILE *f = fopen(path.c_str(), "wb");
	// An empty vector's data may be null, and opening with "wb" has already left the file empty.
	if (!bytes.empty())
		fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

void write_file(const std::string &path, const std::string &bytes)
{
	write_file(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> read_bytes(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	// A stream that failed to open yields the end iterator at once, hence no bytes.
	return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string read_file(const std::string &path)
{
	std::vector<unsigned char> bytes = read_bytes(path);
	return std::string(bytes.begin(), bytes.end());
}

std::string scratch_folder(const std::string &name)
{
	std::string folder = testing::TempDir() + name + "." + std::to_string(getpid());
	// A second call with the same name in one process gives the same folder, earlier files
	// included.
	mkdir(folder.c_str(), 0700);
	return folder;
}

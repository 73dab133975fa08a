// The zone fuzzing target's check, built without sanitizers and run in a
// process of its own first: some crafted files make glibc itself crash,
// and what glibc cannot convert is no test of the stream.
#include <cstdio>
#include <vector>

#include "zone_check.h"

int main(int argc, char *argv[])
{
	if (argc != 2)
		return 2;
	std::vector<uint8_t> bytes(1 << 16);
	FILE *f = fopen(argv[1], "rb");
	if (f == nullptr)
		return 2;
	bytes.resize(fread(bytes.data(), 1, bytes.size(), f));
	fclose(f);
	return fuzz::stream_answers_as_glibc(bytes.data(), bytes.size()) ? 0 : 3;
}

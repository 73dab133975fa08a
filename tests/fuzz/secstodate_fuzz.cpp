// Arbitrary bytes for secstodate: as the operand of a conversion, read as
// strptime reads it, whose answer must be the same over the stream's
// table, over glibc alone and in a single run; or as a stream.
#include "fuzz.h"
#include "secstodate/secstodate.h"
#include "strptime_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	using namespace epochconv;
	std::optional<std::string_view> given = fuzz::operands_of(secstodate, data, size);
	if (!given)
		return 0;
	std::string_view operands[1] = { *given };
	if (find_byte(*given, '\0') == std::string_view::npos && !oracle::differs_from_strptime(std::string(*given)).empty())
		abort();
	GlibcZone single;
	std::string a = fuzz::said(secstodate, operands, fuzz::zone), b = fuzz::said(secstodate, operands, fuzz::nothing),
		    c = fuzz::said(secstodate, operands, single);
	if (a != b || b != c)
		abort();
	return 0;
}

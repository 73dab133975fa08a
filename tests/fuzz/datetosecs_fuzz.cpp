// Arbitrary bytes for datetosecs: as the two operands of a conversion,
// each read as sscanf reads it, whose answer over the stream's table must
// be the one over glibc alone; or as a stream.
#include "datetosecs/datetosecs.h"
#include "fuzz.h"
#include "sscanf_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	using namespace epochconv;
	std::optional<std::string_view> given = fuzz::operands_of(datetosecs, data, size);
	if (!given)
		return 0;
	std::string_view bytes = *given;
	std::size_t split = find_byte(bytes, '\0');
	std::string_view operands[2] = { slice(bytes, 0, split), split < bytes.size() ? slice(bytes, split + 1) : "" };
	for (std::string_view operand : operands)
		for (char separator : { '/', ':' })
			if (!oracle::differs_from_sscanf(std::string(operand), separator).empty())
				abort();
	if (fuzz::said(datetosecs, operands, fuzz::zone) != fuzz::said(datetosecs, operands, fuzz::nothing))
		abort();
	// mktime itself, as a single run asks it, and under --strict the
	// time's kind judged; its memory of the last call makes its answer no
	// oracle here.
	GlibcZone single;
	(void)fuzz::said(datetosecs, operands, single);
	(void)fuzz::said(datetosecs, operands, single, Checking::Strict);
	return 0;
}

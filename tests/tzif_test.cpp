// The TZif reader on a file made by zic: read whole as glibc reads it,
// and, cut at every length or with any byte flipped, read or refused just
// as glibc reads or refuses it, never reading past its end.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ground/calendar.h"
#include "oracle.h"
#include "zonefiles/tzif.h"
#include "glibc/loaded_zone.h"
#include "glibc/zone.h"

using namespace epochconv;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes fixture(const char *name)
{
	return read_bytes(std::string(FIXTURE_ZONES) + "/" + name);
}

// The bytes at the very end of readable memory, so that reading one past
// them faults in any build, not only under AddressSanitizer.
class Guarded {
public:
	explicit Guarded(const Bytes &bytes)
	{
		long page = sysconf(_SC_PAGESIZE);
		size_ = (bytes.size() / static_cast<size_t>(page) + 2) * static_cast<size_t>(page);
		void *map = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		EXPECT_NE(map, MAP_FAILED);
		base_ = static_cast<unsigned char *>(map);
		unsigned char *guard = base_ + size_ - static_cast<size_t>(page);
		mprotect(guard, static_cast<size_t>(page), PROT_NONE);
		data_ = guard - bytes.size();
		if (!bytes.empty())
			std::memcpy(data_, bytes.data(), bytes.size());
		span_ = { data_, bytes.size() };
	}
	~Guarded() { munmap(base_, size_); }
	std::span<const unsigned char> span() const { return span_; }

private:
	unsigned char *base_, *data_;
	size_t size_;
	std::span<const unsigned char> span_;
};

// Whether glibc reads these bytes as a zone file: every type of the
// fixture has an offset other than 0, and glibc answers as UTC only for a
// file it cannot read.
bool glibc_reads(const Bytes &bytes, const std::vector<std::int64_t> &moments)
{
	std::string path = scratch_folder("tzif") + "/zone";
	write_file(path, bytes);
	use_zone("UTC0");
	use_zone(path.c_str());
	for (std::int64_t t : moments)
		if (glibc_at(t).offset != 0)
			return true;
	return false;
}

// Whether the programs warn that glibc took TZ, as it is now, for UTC.
bool warned()
{
	static LoadedZone zone;
	find_zone_files(zone.files, Identify::No);
	load_zone(zone);
	return zone.fault != ZoneFault::None;
}

// A moment in each stretch between the fixture's transitions, and after.
std::vector<std::int64_t> moments_of(const Tzif &zone)
{
	std::vector<std::int64_t> moments = { 0 };
	for (size_t i = 0; i < zone.transition_count(); i++)
		moments.push_back(zone.transition(i) + 3600);
	return moments;
}

}  // namespace

TEST(Tzif, ReadsAZoneFileAsGlibcDoes)
{
	Bytes bytes = fixture("Fixture/Ruled");
	std::optional<Tzif> zone = read_tzif(bytes);
	ASSERT_TRUE(zone);
	EXPECT_EQ(zone->footer(), "FIX-1FIXS,M3.5.0,M10.5.0/3");
	EXPECT_EQ(zone->leap_second_count(), 0u);
	use_zone((std::string(FIXTURE_ZONES) + "/Fixture/Ruled").c_str());
	std::vector<std::int64_t> changes = glibc_changes(start_of_year(1949), zone->transition(zone->transition_count() - 1) + 1);
	ASSERT_EQ(changes.size(), zone->transition_count());
	for (size_t i = 0; i < changes.size(); i++) {
		EXPECT_EQ(zone->transition(i), changes[i]);
		UtcOffset type = zone->type_after(i);
		EXPECT_EQ(glibc_at(changes[i]), (GlibcAnswer{ true, type.seconds, type.dst }));
	}
	// The first form, with 32-bit times and no footer, where glibc reads
	// the first block.
	Bytes first_form = bytes;
	first_form[4] = 0;
	std::optional<Tzif> old = read_tzif(first_form);
	ASSERT_TRUE(old);
	EXPECT_EQ(old->footer(), "");
	EXPECT_EQ(old->transition_count(), zone->transition_count());
	// Before the Epoch too, where a 32-bit time is negative.
	for (size_t i = 0; i < old->transition_count(); i++)
		EXPECT_EQ(old->transition(i), zone->transition(i));
	EXPECT_LT(old->transition(0), 0);
}

// Of the second form and of the first, which has no footer.
TEST(Tzif, EveryCutIsReadOrRefusedAsGlibcDoes)
{
	Bytes second = fixture("Fixture/Ruled"), first = second;
	first[4] = 0;
	for (const Bytes &bytes : { second, first }) {
		std::optional<Tzif> whole = read_tzif(bytes);
		ASSERT_TRUE(whole);
		std::vector<std::int64_t> moments = moments_of(*whole);
		for (size_t size = 0; size <= bytes.size(); size++) {
			Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
			Guarded guarded(cut);
			std::optional<Tzif> zone = read_tzif(guarded.span());
			ASSERT_EQ(static_cast<bool>(zone), glibc_reads(cut, moments)) << "cut at " << size;
			ASSERT_EQ(warned(), !zone) << "cut at " << size;
			if (zone && size < bytes.size() && &bytes == &second) {
				EXPECT_NE(zone->footer(), whole->footer()) << "cut at " << size;
			}
		}
	}
}

TEST(Tzif, EveryFlippedByteIsReadOrRefusedAsGlibcDoes)
{
	Bytes bytes = fixture("Fixture/Ruled");
	std::optional<Tzif> whole = read_tzif(bytes);
	ASSERT_TRUE(whole);
	std::vector<std::int64_t> moments = moments_of(*whole);
	for (size_t i = 0; i < bytes.size(); i++) {
		// 0x05 and 0x07 make a type index of 1 or 3 the count of types.
		for (int mask : { 0xff, 0x01, 0x80, 0x05, 0x07 }) {
			Bytes flipped = bytes;
			flipped[i] = static_cast<unsigned char>(flipped[i] ^ mask);
			Guarded guarded(flipped);
			std::optional<Tzif> zone = read_tzif(guarded.span());
			ASSERT_EQ(static_cast<bool>(zone), glibc_reads(flipped, moments))
				<< "byte " << i << " ^ " << int(mask);
			ASSERT_EQ(warned(), !zone) << "byte " << i << " ^ " << int(mask);
			// Whatever it reads lies inside the file.
			for (size_t k = 0; zone && k < zone->transition_count(); k++)
				(void)zone->type_after(k);
		}
	}
}

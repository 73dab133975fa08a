#include "stream/year_index.h"

namespace epochconv {

namespace {

// Field by field, as a library comparison of memory would be a call.
bool same_shape(const YearShape &a, const YearShape &b)
{
	if (a.seconds != b.seconds || a.spans != b.spans || a.leap != b.leap)
		return false;
	for (std::size_t i = 0; i < a.bound.size(); i++)
		if (a.bound[i] != b.bound[i])
			return false;
	for (std::size_t i = 0; i < a.offset.size(); i++)
		if (a.offset[i] != b.offset[i])
			return false;
	return true;
}

}  // namespace

// A shape's index: a shape of one span the same as one of those shared,
// which few of a zone's years are not, else the next kept, or that of no
// room where none is left.  A year of more spans lies among the zone's
// changes, and is kept alone.
std::uint32_t YearIndex::shape_index(const YearShape &shape)
{
	if (shape.spans == 1)
		for (std::size_t i = 0; i < shared_count_; i++)
			if (same_shape(shapes_[shared_[i]], shape))
				return shared_[i];
	if (no_room + 1 + kept_ == max_shapes)
		return no_room;
	auto index = static_cast<std::uint32_t>(no_room + 1 + kept_++);
	shapes_[index] = shape;
	if (shape.spans == 1 && shared_count_ < max_shared)
		shared_[shared_count_++] = index;
	return index;
}

IndexedYear YearIndex::fill(std::int64_t year, std::int64_t start, const YearShape &shape,
			    std::optional<std::size_t> kind)
{
	std::uint32_t index = shape_index(shape);
	if (kind)
		alike_[*kind] = index;
	return hold(year, start, index);
}

IndexedYear YearIndex::hold(std::int64_t year, std::int64_t start, std::uint32_t shape)
{
	filled_[filled_count_++] = static_cast<std::int16_t>(year);
	years_[static_cast<std::size_t>(year - first_year)] = held(start, shape);
	return { start, &shapes_[shape] };
}

void YearIndex::clear()
{
	noted_ = 0;
	for (std::size_t i = 0; i < filled_count_; i++)
		years_[static_cast<std::size_t>(filled_[i] - first_year)] = 0;
	filled_count_ = 0;
	kept_ = 0;
	shared_count_ = 0;
	alike_.fill(0);
}

}  // namespace epochconv

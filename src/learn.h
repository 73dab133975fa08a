// This file is the learning step of a stream's span table: all of the
// asking of glibc and all of the checking.  It learns what a zone file or
// a rule says outright when the zone is loaded, and checks a segment of
// the file, or learns a kind of year, once a moment first needs it.
//
// glibc's answers must be what the file that was read says wherever they
// are asked: where they are not, glibc holds another file than the one
// read, and learning says so, so that the stream makes glibc load the zone
// anew; nothing it has learnt then stands.
#pragma once

#include "loaded_zone.h"
#include "spans.h"
#include "zone.h"

namespace epochconv {

// What learning found: glibc's answers agree with what was learnt, or show
// that glibc holds another zone; or there is nothing the table can learn of
// this zone, which is left to glibc.
enum class Learnt { Agreed, Disagreed, Nothing };

// Learns the zone as loaded, forgetting what the table knew.
Learnt learn_zone(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask);
// Learns what the table's lookup said must be learnt first.
Learnt learn_pending(SpanTable &table, const SpanTable::Lookup &pending, LocalTimeFunction ask);

}  // namespace epochconv

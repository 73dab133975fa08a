// This file is the learning step of a stream's span table: all of the
// asking of glibc and all of the checking.  It learns what a zone file or
// a rule says, and holds each of its facts to glibc's answers: each segment
// of the file at both ends, each kind of year of a rule from one year of
// its own.
//
// glibc's answers must be what the file that was read says wherever they
// are asked: where they are not, glibc holds another file than the one
// read, and learning says so, so that the stream makes glibc load the zone
// anew; nothing it has learnt then stands.
#pragma once

#include "glibc/loaded_zone.h"
#include "glibc/zone.h"
#include "stream/spans.h"

namespace epochconv {

// What learning found of the zone's facts: glibc's answers prove them, or
// disprove them, showing that glibc holds another zone than the files read;
// or there is nothing the table can prove of this zone, which is left to
// glibc.
enum class Proof { Proven, Disproven, Nothing };

// Learns the zone as loaded, forgetting what the table knew; where glibc's
// answers do not agree, the table is left empty.
Proof learn_zone(SpanTable &table, const LoadedZone &zone, LocalTimeFunction ask);

}  // namespace epochconv

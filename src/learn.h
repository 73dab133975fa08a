// The learning step of a stream's span table: all of the asking of glibc
// and all of the checking.  What a zone file or a rule says outright is
// learnt when the zone is loaded; a segment of the file is checked, and a
// kind of year learnt, once a moment first needs it.
//
// glibc's answers must be what the file that was read says wherever they
// are asked: where they are not, glibc holds another file than the one
// read, and learning says so, so that the stream makes glibc load the zone
// anew; nothing it has learnt then stands.
#pragma once

#include "posix_rule.h"
#include "spans.h"
#include "tzif.h"
#include "zone.h"

namespace epochconv {

enum class Learnt { Agreed, Disagreed };

// The zone file that glibc read.
Learnt learn_file(SpanTable &table, const Tzif &file, Oracle ask);
// A TZ rule that glibc read, which holds for all time.
Learnt learn_rule(SpanTable &table, const PosixRule &rule, Oracle ask);
// What the table's lookup said must be learnt first.
Learnt learn_pending(SpanTable &table, const SpanTable::Lookup &pending, Oracle ask);

}  // namespace epochconv

// This file runs a stream: each line of the input holds the operands of a
// single run and gets that run's line, or its message with the line's
// number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "command/program.h"
#include "ground/result.h"
#include "stream/stream_zone.h"
#include "ground/system.h"

namespace epochconv {

// Lines longer than this are refused, and skipped without being held.
inline constexpr std::size_t max_line = 4096;

// What ended a stream early.
struct StreamError {
	enum class Side { Read, Write } side;
	SystemError error;
};

// Output lines, gathered into large writes.
class Output {
public:
	explicit Output(int fd) : fd_(fd) {}
	Result<Done, StreamError> add(const Line &line);
	// Where a line may be written in place: there is always room for one,
	// and lines up to room_end().
	char *room() { return bytes_ + size_; }
	char *room_end() { return bytes_ + capacity; }
	// The line written in place up to `end`.
	Result<Done, StreamError> added(char *end)
	{
		size_ = static_cast<std::size_t>(end - bytes_);
		return capacity - size_ < Line::capacity ? flush() : Result<Done, StreamError>(Done{});
	}
	Result<Done, StreamError> flush();
	bool empty() const { return size_ == 0; }

private:
	static constexpr std::size_t capacity = 1 << 16;
	int fd_;
	std::size_t size_ = 0;
	char bytes_[capacity];
};

struct InputLine {
	enum class Kind { Text, TooLong, End } kind;
	std::string_view text;  // Text: the line without its newline
	bool after_wait;        // the reader waited for input before it, or it is the first
};

// Lines of the input.  Output waits while more input is at hand, and goes
// out before a read that would wait, so that a coprocess gets each answer
// before it sends the next line.
class LineReader {
public:
	explicit LineReader(int fd) : fd_(fd) {}
	Result<InputLine, StreamError> next(Output &out);
	// Whether the reader waited for input before the next line, which
	// next() reads, to be rechecked.
	bool waited() const { return waited_; }
	// The bytes held from the next line's start on.
	const char *held_from() const { return bytes_ + start_; }
	const char *held_to() const { return bytes_ + end_; }
	// The bytes from the next line's start, plain_reach of them readable:
	// the buffer's where it holds as many, else a copy ended by zeros.
	const char *ahead()
	{
		if (end_ - start_ >= plain_reach) [[likely]]
			return bytes_ + start_;
		return ahead_of_few();
	}
	// The line at ahead() taken, n bytes with its newline, which lies
	// among the bytes read, as the copy of a few ends in zeros; never more
	// than were read.
	void take(std::size_t n) { start_ = start_ + n < end_ ? start_ + n : end_; }

private:
	static constexpr std::size_t capacity = 1 << 16;
	Result<Done, StreamError> fill(Output &out);
	Result<InputLine, StreamError> skip_long_line(Output &out);
	const char *ahead_of_few();

	int fd_;
	std::size_t start_ = 0, end_ = 0;  // the bytes read but not yet used
	bool at_end_ = false;
	// The first line counts as after a wait: the zone was loaded before
	// it, maybe long before it was read.
	bool waited_ = true;
	char bytes_[capacity];
	char few_[plain_reach];
};

// A zone file may be replaced while a stream runs, as a new release of the
// zone data is installed: a line that arrives after a wait for input, and
// at least one line in this many, is answered from the file as it is then.
inline constexpr std::uint64_t recheck_every = 65536;

// What a refused line gets on the output: nothing, or an empty line, so
// that the output's line N always answers the input's line N.
enum class Refused { Unanswered, BlankLine };

// Where a stream reads and writes, and how it takes its lines.
struct StreamSetup {
	int input;
	int output;
	Refused refused = Refused::Unanswered;
	Checking checking = Checking::AsGlibc;
	// Whether plain lines are answered by the program's plain answer, or
	// every line by its conversion, against which the tests hold the plain.
	Reading reading = Reading::Fast;
};

// Runs the stream from input to output in the zone, which is loaded; the
// exit status: Done if every line was converted, Failed if any was refused
// or the stream failed.
Status run_stream(const Program &program, StreamZone &zone, const StreamSetup &setup);

}  // namespace epochconv

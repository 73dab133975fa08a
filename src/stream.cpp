/*
 * Answers a stream of lines, one conversion a line, between an input and an output buffer. A
 * line's text is a view into the reader's buffer, so it lasts only until the next line is asked
 * for. Answers are held back until the buffer is full, the reader finds no input ready, a message
 * must be reported or the input ends. A refused line sets the status to 1 and the loop goes on,
 * while a read or write error ends it.
 */
#include "stream.h"

#include <array>

namespace epochconv {

using namespace std::string_view_literals;

Result<Done, StreamError> Output::add(std::string_view line)
{
	// A line that fills the buffer exactly still goes in: with 10 bytes free, 10 bytes are copied
	// without a flush.
	if (capacity - size_ < line.size()) {
		Result<Done, StreamError> flushed = flush();
		if (!flushed)
			return flushed;
	}
	char *to = bytes_ + size_;
	for (std::size_t i = 0; i < line.size(); i++)
		to[i] = line[i];
	size_ += line.size();
	return Done{};
}

Result<Done, StreamError> Output::flush()
{
	Result<std::size_t, SystemError> written = write_all(fd_, { bytes_, size_ });
	// Emptied even when the write failed, so those bytes are not tried again.
	size_ = 0;
	if (!written)
		return Failure{ StreamError{ StreamError::Side::Write, written.error() } };
	return Done{};
}

// More bytes after those not yet used, which move to the front first.
Result<Done, StreamError> LineReader::fill(Output &out)
{
	for (std::size_t i = start_; i < end_; i++)
		bytes_[i - start_] = bytes_[i];
	end_ -= start_;
	start_ = 0;
	// Answers held back go out before a read that may block, so that a sender who waits for each
	// answer gets it.
	if (!input_ready(fd_)) {
		waited_ = true;
		Result<Done, StreamError> flushed = out.flush();
		if (!flushed)
			return flushed;
	}
	Result<std::size_t, SystemError> got = read_some(fd_, { bytes_ + end_, capacity - end_ });
	if (!got)
		return Failure{ StreamError{ StreamError::Side::Read, got.error() } };
	end_ += *got;
	at_end_ = *got == 0;
	return Done{};
}

Result<InputLine, StreamError> LineReader::next(Output &out)
{
	for (;;) {
		std::string_view held(bytes_ + start_, end_ - start_);
		// The newline may sit at index 4096 at the latest: a text of 4096 bytes passes, while 4097
		// held bytes without a newline are too long.
		std::size_t newline = find_byte(slice(held, 0, max_line + 1), '\n');
		bool waited = waited_;
		if (newline != std::string_view::npos) {
			start_ += newline + 1;
			waited_ = false;
			return InputLine{ InputLine::Kind::Text, slice(held, 0, newline), waited };
		}
		// A wait met so far stays in waited_, to be told with the next line that is not too long.
		if (held.size() > max_line)
			return skip_long_line(out);
		// A last line without a newline still counts as one; the call after it finds nothing held
		// and returns End.
		if (at_end_) {
			start_ = end_;
			waited_ = false;
			if (held.empty())
				return InputLine{ InputLine::Kind::End, {}, waited };
			return InputLine{ InputLine::Kind::Text, held, waited };
		}
		Result<Done, StreamError> filled = fill(out);
		if (!filled)
			return Failure{ filled.error() };
	}
}

// Throws away what has come of a line too long, as it comes, up to its end.
Result<InputLine, StreamError> LineReader::skip_long_line(Output &out)
{
	for (;;) {
		std::string_view held(bytes_ + start_, end_ - start_);
		std::size_t newline = find_byte(held, '\n');
		if (newline != std::string_view::npos) {
			start_ += newline + 1;
			return InputLine{ InputLine::Kind::TooLong, {}, false };
		}
		start_ = end_ = 0;
		if (at_end_)
			return InputLine{ InputLine::Kind::TooLong, {}, false };
		Result<Done, StreamError> filled = fill(out);
		if (!filled)
			return Failure{ filled.error() };
	}
}

namespace {

bool is_field_separator(char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}

// Up to fields.size() fields of a line, split at blanks, tabs and carriage
// returns; returns how many there were.
std::size_t split_fields(std::string_view line, std::span<std::string_view> fields)
{
	std::size_t found = 0, i = 0;
	// Stops at the number wanted: with room for one field, "100 200" gives 100 and the rest is not
	// looked at.
	while (found < fields.size()) {
		while (i < line.size() && is_field_separator(line[i]))
			i++;
		if (i == line.size())
			break;
		std::size_t start = i;
		while (i < line.size() && !is_field_separator(line[i]))
			i++;
		fields[found++] = slice(line, start, i - start);
	}
	return found;
}

Answer answer_line(const Program &program, Clock &clock, const InputLine &line)
{
	static_assert(max_line == 4096, "the message names the limit");
	if (line.kind == InputLine::Kind::TooLong)
		return Failure{ Refusal("line too long (over 4096 bytes)") };
	if (find_byte(line.text, '\0') != std::string_view::npos)
		return Failure{ Refusal("invalid line '", Quote{ line.text }, "': holds a NUL byte") };
	std::array<std::string_view, 2> fields;
	std::span<std::string_view> wanted(fields.data(), program.operands);
	if (split_fields(line.text, wanted) < program.operands)
		return Failure{ Refusal(program.expects) };
	return program.convert(wanted, clock);
}

int stop(const Program &program, const StreamError &error, Output &out)
{
	// After a read error the answers already made are still flushed; after a write error output is
	// not tried again.
	if (error.side == StreamError::Side::Read)
		(void)out.flush();
	std::string_view side = error.side == StreamError::Side::Read ? "read error: "sv : "write error: "sv;
	report(program.name, Message(side, describe(error.error)));
	return 1;
}

}  // namespace

int run_stream(const Program &program, StreamZone &zone, int input, int output)
{
	Output out(output);
	LineReader in(input);
	Clock clock = Clock::stream(zone.cache());
	std::uint64_t number = 0, since_recheck = 0;
	int status = 0;
	for (;;) {
		Result<InputLine, StreamError> line = in.next(out);
		if (!line)
			return stop(program, line.error(), out);
		if (line->kind == InputLine::Kind::End)
			break;
		// Lines refused or too long count as well, so messages give the line's place in the input,
		// from 1.
		number++;
		// A line that comes after a wait restarts the count, so a steady stream rechecks the zone
		// once in recheck_every lines.
		if (line->after_wait || ++since_recheck == recheck_every) {
			zone.recheck();
			since_recheck = 0;
		}
		Answer answer = answer_line(program, clock, *line);
		if (answer) {
			Result<Done, StreamError> added = out.add(answer->line);
			if (!added)
				return stop(program, added.error(), out);
			continue;
		}
		// Pending lines go first, so that lines and messages keep their
		// order on a shared terminal.
		Result<Done, StreamError> flushed = out.flush();
		if (!flushed)
			return stop(program, flushed.error(), out);
		report(program.name, Message("line ", Decimal(static_cast<std::int64_t>(number)), ": ", answer.error().text()));
		status = 1;
	}
	Result<Done, StreamError> flushed = out.flush();
	if (!flushed)
		return stop(program, flushed.error(), out);
	return status;
}

}  // namespace epochconv

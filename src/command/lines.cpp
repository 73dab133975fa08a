#include "command/lines.h"

#include <array>

namespace epochconv {

using namespace std::string_view_literals;

// The whole of the line's buffer, a fixed copy, as there is always room
// for it; the bytes after the line are written over by the next.
Result<Done, StreamError> Output::add(const Line &line)
{
	__builtin_memcpy(room(), line.view().data(), Line::capacity);
	return added(room() + line.size());
}

Result<Done, StreamError> Output::flush()
{
	Result<std::size_t, SystemError> written = write_all(fd_, { bytes_, size_ });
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
		std::size_t newline = find_newline(slice(held, 0, max_line + 1));
		bool waited = waited_;
		if (newline != std::string_view::npos) {
			start_ += newline + 1;
			waited_ = false;
			return InputLine{ InputLine::Kind::Text, slice(held, 0, newline), waited };
		}
		if (held.size() > max_line)
			return skip_long_line(out);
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

const char *LineReader::ahead_of_few()
{
	std::size_t held = end_ - start_;
	for (std::size_t i = 0; i < plain_reach; i++)
		few_[i] = i < held ? bytes_[start_ + i] : '\0';
	return few_;
}

// Throws away what has come of a line too long, as it comes, up to its end.
Result<InputLine, StreamError> LineReader::skip_long_line(Output &out)
{
	for (;;) {
		std::string_view held(bytes_ + start_, end_ - start_);
		std::size_t newline = find_newline(held);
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

// The operands of a line, one more for a leading --, and one after them,
// to be named in a warning.
struct Fields {
	std::array<std::string_view, max_operands + 2> fields;
	std::size_t count;  // how many there were, up to the array's size
	bool nul;           // the line holds a NUL byte, which no argument can
};

// Blanks, tabs and carriage returns, so that CRLF files read too.
bool is_field_separator(unsigned char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}

// The first fields of a line, and whether it holds a NUL, in one pass.
Fields split_fields(std::string_view line, std::size_t wanted)
{
	Fields split{};
	std::size_t i = 0, n = line.size();
	for (;;) {
		while (i < n && is_field_separator(static_cast<unsigned char>(line[i])))
			i++;
		if (i == n)
			return split;
		std::size_t start = i;
		// Other bytes at or below the blank belong to the field.
		while ((i = next_low_byte(line, i)) < n && !is_field_separator(static_cast<unsigned char>(line[i]))) {
			split.nul |= line[i] == '\0';
			i++;
		}
		if (split.count < wanted)
			split.fields[split.count++] = std::string_view(line.data() + start, i - start);
	}
}

// What a line with too few fields lacks: all of them, those after a --,
// or those after the last it has.
Refusal too_few_fields(const Program &program, std::string_view line, const Fields &split, std::size_t first)
{
	if (split.count == 0)
		return Refusal(line.empty() ? "empty line; "sv : "blank line; "sv, program.expects);
	if (split.count == first)
		return Refusal("nothing after '--'; ", program.expects);
	return Refusal(program.lacks, " is missing after '", Quoted{ split.fields[split.count - 1] }, "'; ",
		       program.expects);
}

// What a line gets: the conversion of its fields, and the first field
// after its operands, which is ignored with a warning, as a single run's,
// or refused under --strict.
struct LineAnswer {
	Answer answer;
	std::string_view extra;
};

LineAnswer answer_line(const Program &program, StreamZone &zone, const InputLine &line, Checking checking,
		       Warnings &warnings)
{
	static_assert(max_line == 4096, "the message names the limit");
	// Under --strict no line is converted in a zone glibc reads otherwise
	// than its user would expect, as a single run converts none.
	if (checking == Checking::Strict && zone.loaded().fault != ZoneFault::None)
		return { Failure{ zone_refusal(zone.loaded()) }, {} };
	if (line.kind == InputLine::Kind::TooLong)
		return { Failure{ Refusal("line too long (over 4096 bytes)") }, {} };
	// Fields for the operands, a leading --, which the line may hold as a
	// command line may, and an extra one.
	static_assert(std::tuple_size_v<decltype(Fields::fields)> == max_operands + 2);
	Fields split = split_fields(line.text, program.operand_count + 2);
	if (split.nul)
		return { Failure{ Refusal("invalid line '", Quoted{ line.text }, "': holds a NUL byte") }, {} };
	std::size_t first = split.count > 0 && same_text(split.fields[0], "--"sv);
	std::size_t given = split.count - first;
	if (given < program.operand_count)
		return { Failure{ too_few_fields(program, line.text, split, first) }, {} };
	Operands operands{ split.fields.data() + first, program.operand_count };
	std::string_view extra = given > program.operand_count ? split.fields[first + program.operand_count] : std::string_view();
	// Under --strict an extra field is refused, where the operands convert.
	if (!extra.empty() && checking == Checking::Strict) {
		Answer answer = program.convert(operands, zone, warnings, checking);
		if (answer)
			answer = Failure{ extra_operand_refusal(extra) };
		return { answer, {} };
	}
	// The common line's answer is made where it is returned: a copy of it
	// just written would cost every line.
	return { program.convert(operands, zone, warnings, checking), extra };
}

// Reports what ended the stream, after the lines before it where the read
// failed; the status.
Status end_with_error(const Program &program, const StreamError &error, Output &out)
{
	if (error.side == StreamError::Side::Read)
		(void)out.flush();
	std::string_view side = error.side == StreamError::Side::Read ? "read error: "sv : "write error: "sv;
	report(program.name, Message(side, describe(error.error)));
	return Status::Failed;
}

// A message of the line's number, after the lines before it, so that lines
// and messages keep their order on a shared terminal.
Result<Done, StreamError> report_line(const Program &program, Output &out, std::uint64_t number,
				      std::string_view text)
{
	Result<Done, StreamError> flushed = out.flush();
	if (flushed)
		report(program.name, Message("line ", Decimal(static_cast<std::int64_t>(number)), ": ", text));
	return flushed;
}

// A line's answer on the output, or the refusal's empty line there and its
// message; whether it was refused.
Result<bool, StreamError> put_answer(const Program &program, Output &out, std::uint64_t number,
				     const LineAnswer &line, const Warnings &warnings, Refused refused)
{
	// Warnings only where the operands were converted: a refused line gets
	// one message.
	if (line.answer) {
		for (const Warning &warning : warnings.all()) {
			Result<Done, StreamError> warned = report_line(program, out, number, warning_text(warning));
			if (!warned)
				return Failure{ warned.error() };
		}
	}
	if (!line.extra.empty() && line.answer) {
		Result<Done, StreamError> warned =
			report_line(program, out, number, warning_text(extra_operand_warning(line.extra)));
		if (!warned)
			return Failure{ warned.error() };
	}
	if (line.answer) {
		Result<Done, StreamError> added = out.add(line.answer->line);
		return added ? Result<bool, StreamError>(false) : Failure{ added.error() };
	}
	if (refused == Refused::BlankLine) {
		Result<Done, StreamError> added = out.add(Line("\n"));
		if (!added)
			return Failure{ added.error() };
	}
	Result<Done, StreamError> reported = report_line(program, out, number, line.answer.error().text());
	return reported ? Result<bool, StreamError>(true) : Failure{ reported.error() };
}

// Answers from the zone's files as they are now.  Where glibc now reads TZ
// otherwise than its user would expect, as UTC when the zone file was
// deleted, a new process would warn: so does the stream, once, after the
// lines before.
Result<Done, StreamError> recheck(const Program &program, StreamZone &zone, Output &out, Checking checking)
{
	ZoneFault was = zone.loaded().fault;
	zone.recheck();
	ZoneFault now = zone.loaded().fault;
	if (now == ZoneFault::None || now == was || checking == Checking::Strict)
		return Done{};
	Result<Done, StreamError> flushed = out.flush();
	if (flushed)
		report(program.name, warning_text(zone_warning(zone.loaded())));
	return flushed;
}

}  // namespace

namespace {

// A stream's progress: where it reads and writes, and what it has counted.
struct StreamRun {
	StreamRun(const Program &p, StreamZone &z, const StreamSetup &s)
		: program(p), zone(z), setup(s), out(s.output), in(s.input)
	{
	}

	const Program &program;
	StreamZone &zone;
	const StreamSetup &setup;
	Output out;
	LineReader in;
	std::uint64_t number = 0, since_recheck = 0;
	bool refused_any = false;
	// What the line being answered warns of.
	Warnings warnings;
	// A plain line is one that the conversion takes as glibc reads it.
	bool plain = setup.reading == Reading::Fast && setup.checking == Checking::AsGlibc && program.answer_plain;

	// The next lines' answers where they are plain, as many as follow one
	// another in the bytes held, and, where fewer are held than a plain
	// answer may read, the next line's alone: whether any was.  A line that
	// is due a recheck is not plain, nor one after a wait.
	Result<bool, StreamError> answer_plain()
	{
		std::uint64_t most = recheck_every - 1 - since_recheck;
		if (!plain || most == 0 || in.waited())
			return false;
		PlainLinesAnswered answered{ 0, 0, out.room() };
		if (in.held_to() - in.held_from() >= static_cast<std::ptrdiff_t>(plain_reach)) [[likely]] {
			answered = program.answer_plain_lines(
				{ in.held_from(), in.held_to(), out.room(), out.room_end(), most }, zone);
		} else {
			PlainAnswer one = program.answer_plain(in.ahead(), zone, out.room());
			while (one.taken == 0 && zone.index_noted_year())
				one = program.answer_plain(in.ahead(), zone, out.room());
			answered = { one.taken, one.taken != 0, one.taken != 0 ? one.end : out.room() };
		}
		if (answered.lines == 0)
			return false;
		in.take(answered.taken);
		number += answered.lines;
		since_recheck += answered.lines;
		Result<Done, StreamError> added = out.added(answered.end);
		return added ? Result<bool, StreamError>(true) : Failure{ added.error() };
	}

	// A line's answer by the conversion, rechecking the zone first where
	// it is due.
	Result<Done, StreamError> answer(const InputLine &line)
	{
		number++;
		if (line.after_wait || ++since_recheck == recheck_every) {
			Result<Done, StreamError> rechecked = recheck(program, zone, out, setup.checking);
			if (!rechecked)
				return rechecked;
			since_recheck = 0;
		}
		zone.start_line();
		warnings.clear();
		Result<bool, StreamError> refused = put_answer(
			program, out, number, answer_line(program, zone, line, setup.checking, warnings), warnings, setup.refused);
		if (!refused)
			return Failure{ refused.error() };
		refused_any |= *refused;
		return Done{};
	}
};

}  // namespace

Status run_stream(const Program &program, StreamZone &zone, const StreamSetup &setup)
{
	StreamRun run(program, zone, setup);
	for (;;) {
		Result<bool, StreamError> plain = run.answer_plain();
		if (!plain)
			return end_with_error(program, plain.error(), run.out);
		if (*plain) [[likely]]
			continue;
		Result<InputLine, StreamError> line = run.in.next(run.out);
		if (!line)
			return end_with_error(program, line.error(), run.out);
		if (line->kind == InputLine::Kind::End)
			break;
		Result<Done, StreamError> answered = run.answer(*line);
		if (!answered)
			return end_with_error(program, answered.error(), run.out);
	}
	Result<Done, StreamError> flushed = run.out.flush();
	if (!flushed)
		return end_with_error(program, flushed.error(), run.out);
	return run.refused_any ? Status::Failed : Status::Done;
}

}  // namespace epochconv

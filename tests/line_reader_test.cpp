// The stream's reader over pipes: lines split across reads, without a
// final newline, with carriage returns and NUL bytes, at and over the
// limit; a read error; and output held while input is at hand, sent
// before a read that would wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "command/lines.h"

using namespace epochconv;

namespace {

class Pipe {
public:
	Pipe() { EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0); }
	~Pipe()
	{
		close_writer();
		close(fds_[0]);
	}
	int reader() const { return fds_[0]; }
	int writer() const { return fds_[1]; }
	void close_writer()
	{
		if (fds_[1] >= 0)
			close(fds_[1]);
		fds_[1] = -1;
	}
	// Waits until the reader has taken everything written so far, so that
	// the next write arrives in a read of its own.
	void drained() const
	{
		int left = 1;
		while (ioctl(fds_[0], FIONREAD, &left) == 0 && left > 0)
			usleep(1000);
	}
	bool has_data() const
	{
		pollfd p = { fds_[0], POLLIN, 0 };
		return poll(&p, 1, 0) == 1;
	}

private:
	int fds_[2];
};

void send(const Pipe &p, const std::string &bytes)
{
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t n = write(p.writer(), bytes.data() + done, bytes.size() - done);
		ASSERT_GT(n, 0);
		done += static_cast<size_t>(n);
	}
}

struct Got {
	InputLine::Kind kind;
	std::string text;
	bool operator==(const Got &) const = default;
};

void PrintTo(const Got &g, std::ostream *os)
{
	*os << static_cast<int>(g.kind) << ":" << g.text.size() << ":" << g.text.substr(0, 40);
}

// Every line the reader gives until the end, while `feed` writes pieces.
std::vector<Got> read_all(const std::vector<std::string> &pieces)
{
	Pipe in, out;
	std::thread feed([&] {
		for (const std::string &piece : pieces) {
			send(in, piece);
			in.drained();
		}
		in.close_writer();
	});
	Output output(out.writer());
	LineReader reader(in.reader());
	std::vector<Got> lines;
	for (;;) {
		Result<InputLine, StreamError> line = reader.next(output);
		EXPECT_TRUE(line);
		if (!line || line->kind == InputLine::Kind::End)
			break;
		lines.push_back({ line->kind, std::string(line->text) });
	}
	feed.join();
	return lines;
}

const InputLine::Kind text = InputLine::Kind::Text, too_long = InputLine::Kind::TooLong;

}  // namespace

TEST(LineReader, LinesSplitAcrossReads)
{
	EXPECT_EQ(read_all({ "1/1/19", "70 0:0:0\n2", "\n", "3\n4" }),
		  (std::vector<Got>{ { text, "1/1/1970 0:0:0" }, { text, "2" }, { text, "3" }, { text, "4" } }));
}

TEST(LineReader, WhatALineMayHold)
{
	EXPECT_EQ(read_all({ std::string("a\r\n\n\0b\n", 7), "last" }),
		  (std::vector<Got>{ { text, "a\r" }, { text, "" }, { text, std::string("\0b", 2) }, { text, "last" } }));
}

TEST(LineReader, LinesAtAndOverTheLimit)
{
	std::string at(max_line, 'x'), over(max_line + 1, 'y'), huge(300000, 'z');
	EXPECT_EQ(read_all({ at + "\n" + over + "\n" + "next\n" }),
		  (std::vector<Got>{ { text, at }, { too_long, "" }, { text, "next" } }));
	// Over the limit in pieces, and at the end without a newline.
	EXPECT_EQ(read_all({ over.substr(0, 100), over.substr(100) + "\nnext\n", huge.substr(0, 70000), huge.substr(70000) }),
		  (std::vector<Got>{ { too_long, "" }, { text, "next" }, { too_long, "" } }));
	EXPECT_EQ(read_all({ at }), (std::vector<Got>{ { text, at } }));
	EXPECT_EQ(read_all({ over }), (std::vector<Got>{ { too_long, "" } }));
}

TEST(LineReader, AReadErrorEndsIt)
{
	Pipe out;
	Output output(out.writer());
	int folder = open("/", O_RDONLY | O_CLOEXEC);
	LineReader reader(folder);
	Result<InputLine, StreamError> line = reader.next(output);
	ASSERT_FALSE(line);
	EXPECT_EQ(line.error().side, StreamError::Side::Read);
	EXPECT_EQ(line.error().error.number, EISDIR);
	close(folder);
}

// Output waits while more input is at hand, and goes out before a read
// that would wait, so that a coprocess gets its answer.
TEST(LineReader, OutputGoesOutBeforeAWait)
{
	Pipe in, out;
	Output output(out.writer());
	LineReader reader(in.reader());
	send(in, "a\nb\n");
	ASSERT_TRUE(reader.next(output));
	ASSERT_TRUE(output.add(Line("answer a\n")));
	ASSERT_TRUE(reader.next(output));
	EXPECT_FALSE(out.has_data()) << "flushed while input was at hand";
	ASSERT_TRUE(output.add(Line("answer b\n")));
	std::thread later([&] {
		while (!out.has_data())
			usleep(1000);
		send(in, "c\n");
	});
	Result<InputLine, StreamError> line = reader.next(output);
	later.join();
	ASSERT_TRUE(line);
	EXPECT_EQ(line->text, "c");
	char got[64];
	EXPECT_EQ(std::string(got, static_cast<size_t>(read(out.reader(), got, sizeof got))), "answer a\nanswer b\n");
}

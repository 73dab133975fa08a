/*
 * Joins a message's stored pieces, in order, into one fixed buffer, with operands escaped and
 * shortened on the way.
 */
#include "ground/text.h"

namespace epochconv {

Text<quoted_capacity> quote(std::string_view arg)
{
	constexpr char hex[] = "0123456789abcdef";
	Text<quoted_capacity> q;
	std::size_t shown = arg.size() < quote_max ? arg.size() : quote_max;
	for (std::size_t i = 0; i < shown; i++) {
		// Unsigned, so that byte 0xe9 gives the indexes 14 and 9, hence \xe9, where a signed char
		// could index below hex.
		auto c = static_cast<unsigned char>(arg[i]);
		if (c == '\\' || c == '\'')
			q.append('\\').append(static_cast<char>(c));
		else if (c < ' ' || c > '~')
			q.append('\\').append('x').append(hex[c >> 4]).append(hex[c & 15]);
		else
			q.append(static_cast<char>(c));
	}
	if (shown < arg.size())
		q.append("...");
	return q;
}

Message Words::text() const
{
	Message message;
	// n advances only at a Number, whose values have their own array.
	for (unsigned i = 0, n = 0; i < count_; i++) {
		std::string_view part(data_[i], size_[i]);
		if (kind_[i] == Kind::Quoted)
			message.append(quote(part));
		else if (kind_[i] == Kind::Number)
			message.append(Decimal(number_[n++]));
		else
			message.append(part);
	}
	return message;
}

}  // namespace epochconv

// This file holds a value, or the reason there is none: what the project
// returns where C would return a flag and fill an out-parameter.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace epochconv {

// What a result holds where the only news is success.
struct Done {};

template <typename E>
struct Failure {
	E error;
};

template <typename E>
Failure(E) -> Failure<E>;

// Asks a result to make its value where it holds it.
struct MadeInPlace {};

template <typename T, typename E>
class [[nodiscard]] Result {
	// Both sides are plain data, so that a result is copied as bytes.
	static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
	static_assert(std::is_trivially_copyable_v<E> && std::is_trivially_destructible_v<E>);

public:
	constexpr Result(const T &value) : ok_(true), value_(value) {}
	constexpr Result(const Failure<E> &failure) : ok_(false), error_(failure.error) {}
	// The value written where it is held, with no copy: a copy just after
	// the bytes were written one by one would wait for each to be stored,
	// and a large one would be a call to memcpy.  fill gets the value made
	// by its default constructor.
	template <typename Fill>
	Result(MadeInPlace, Fill fill) : ok_(true)
	{
		::new (static_cast<void *>(&value_)) T;
		fill(value_);
	}
	// A failure in place of what it held, with no copy of a result.
	constexpr Result &operator=(const Failure<E> &failure)
	{
		ok_ = false;
		error_ = failure.error;
		return *this;
	}

	constexpr explicit operator bool() const { return ok_; }
	constexpr const T &value() const { return value_; }
	constexpr const T &operator*() const { return value_; }
	constexpr const T *operator->() const { return &value_; }
	constexpr const E &error() const { return error_; }

private:
	bool ok_;
	union {
		T value_;
		E error_;
	};
};

}  // namespace epochconv

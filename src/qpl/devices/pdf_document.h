// The body of a PDF file: numbered objects, streams compressed with
// deflate, and the cross-reference table that finds each object by its
// byte offset. The PDF writer puts its page together with these; they know
// nothing of drawing.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qpl::pdf {

// Appends v with at most three decimals and no trailing zeros ("12.5",
// "-0.125", "3"); a value that is not a number, or is beyond a billion,
// as 0. Points to a thousandth are far finer than any device shows.
void put_number(std::string& out, double v);

// Bytes compressed with deflate as they come (zlib format, as PDF's
// FlateDecode reads it).
class Deflater {
public:
    // level: zlib's 1 (fastest) to 9. Throws std::bad_alloc when zlib
    // cannot start.
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void add(std::string_view bytes);
    // Ends the stream; returns the compressed bytes.
    std::string& finish();

private:
    void run(std::string_view bytes, int flush);
    struct State;
    std::unique_ptr<State> z_;
    std::string out_;
};

class Document {
public:
    // Everything written goes to sink, which throws when it cannot take it.
    explicit Document(std::function<void(std::string_view)> sink);

    // A number for an object written later.
    int reserve() {
        offsets_.push_back(kUnwritten);
        return static_cast<int>(offsets_.size());
    }
    // Writes object n: body is everything between "obj" and "endobj".
    void object(int n, std::string_view body);
    // Writes object n as a stream: dict holds its entries other than
    // /Length (and /Filter, added for compressed data).
    void stream(int n, std::string_view dict, std::string_view data, bool compressed);
    // The cross-reference table and the trailer; every reserved object
    // must have been written.
    void finish(int root, int info);

private:
    void put(std::string_view s);
    void begin(int n);

    std::function<void(std::string_view)> sink_;
    std::size_t at_ = 0;  // bytes written so far
    static constexpr std::size_t kUnwritten = static_cast<std::size_t>(-1);
    std::vector<std::size_t> offsets_;  // of object n at n - 1
};

}  // namespace qpl::pdf

/*
 * Writes numbered objects straight to a sink while counting bytes, so the offset noted as each
 * object begins can go into the table that closes the file. Objects may come in any order, but a
 * number must first come from reserve(), and finish() comes last since it needs every offset.
 * Compression runs apart from this: the deflater gathers its output in memory, so a stream's
 * length is known before its dictionary goes out.
 */
#include "qpl/devices/pdf_document.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "miscli/number_text.h"

namespace qpl::pdf {

void put_number(std::string& out, double v) {
    // The test is negated so that NaN, which fails the comparison, also becomes 0; the bound keeps
    // v * 1000 within long long. Halves round away from zero: -0.0625 gives -62.5, so -63
    // thousandths.
    if (!(std::fabs(v) < 1e9)) v = 0.0;
    miscli::append_thousandths(out, std::llround(v * 1000.0));
}

struct Deflater::State {
    z_stream z{};
};

Deflater::Deflater(int level) : z_(std::make_unique<State>()) {
    if (deflateInit(&z_->z, level) != Z_OK) throw std::bad_alloc();
}

Deflater::~Deflater() { deflateEnd(&z_->z); }

void Deflater::run(std::string_view bytes, int flush) {
    z_stream& z = z_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        const std::size_t had = out_.size();
        const std::size_t room = deflateBound(&z, z.avail_in) + 64;
        out_.resize(had + room);
        z.next_out = reinterpret_cast<Bytef*>(out_.data() + had);
        z.avail_out = static_cast<uInt>(room);
        const int st = deflate(&z, flush);
        out_.resize(had + room - z.avail_out);
        if (st == Z_STREAM_END) return;
        if (st != Z_OK && st != Z_BUF_ERROR) throw std::runtime_error("deflate failed");
        // Between pieces it is enough that the input is taken: zlib may hold output back for a
        // later call. With Z_FINISH the loop goes on, with fresh room each time, until
        // Z_STREAM_END.
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) return;
    }
}

void Deflater::add(std::string_view bytes) {
    // Fed in pieces that zlib's counters take.
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, std::size_t{1} << 30);
        run(piece, Z_NO_FLUSH);
        bytes.remove_prefix(piece.size());
    }
}

std::string& Deflater::finish() {
    run({}, Z_FINISH);
    return out_;
}

Document::Document(std::function<void(std::string_view)> sink) : sink_(std::move(sink)) {
    // The version, and a comment of bytes above 127 that marks the file as
    // binary for programs that look.
    put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

void Document::put(std::string_view s) {
    sink_(s);
    at_ += s.size();
}

void Document::begin(int n) {
    if (n < 1 || static_cast<std::size_t>(n) > offsets_.size())
        throw std::logic_error("a PDF object written without its number");
    offsets_[static_cast<std::size_t>(n - 1)] = at_;
    std::string head;
    head.reserve(16);
    head += std::to_string(n);
    head += " 0 obj\n";
    put(head);
}

void Document::object(int n, std::string_view body) {
    begin(n);
    put(body);
    put("\nendobj\n");
}

void Document::stream(int n, std::string_view dict, std::string_view data, bool compressed) {
    begin(n);
    std::string head = "<< ";
    head += dict;
    if (compressed) head += " /Filter /FlateDecode";
    head += " /Length ";
    head += std::to_string(data.size());
    head += " >>\nstream\n";
    put(head);
    put(data);
    // The line break before endstream is not counted in /Length.
    put("\nendstream\nendobj\n");
}

void Document::finish(int root, int info) {
    const std::size_t xref = at_;
    // One more for object 0, the head of the free list: two objects give a count of 3.
    const std::size_t count = offsets_.size() + 1;
    std::string t = "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets_) {
        if (off == kUnwritten) throw std::logic_error("a PDF object reserved and not written");
        // Each entry exactly 20 bytes: ten digits of offset, generation, "n".
        if (off > 9999999999u) throw std::length_error("a PDF file beyond 10 GB");
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
        t.append(entry, 20);
    }
    t += "trailer\n<< /Size " + std::to_string(count) + " /Root " + std::to_string(root) +
         " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
    // Sent only now, so a failed check above leaves the sink without a partial table.
    put(t);
}

}  // namespace qpl::pdf

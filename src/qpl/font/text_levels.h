// Superscript and subscript nesting of one text, shared by drawing and
// measuring so that both treat odd bracket sequences alike.
#pragma once

namespace qpl {

inline constexpr int kMaxLevels = 20;

// At most kMaxLevels levels are open at a time. An open beyond that takes
// no effect and neither does the close that matches it; a close with no
// open level is ignored.
class TextLevels {
public:
    // True if this open takes effect (it becomes level depth()).
    bool open() {
        if (depth_ == kMaxLevels) {
            ++ignored_;
            return false;
        }
        ++depth_;
        return true;
    }
    // True if this close ends an open that took effect (level depth() + 1).
    bool close() {
        if (ignored_ > 0) {
            --ignored_;
            return false;
        }
        if (depth_ == 0) return false;
        --depth_;
        return true;
    }
    int depth() const { return depth_; }

private:
    int depth_ = 0;
    int ignored_ = 0;
};

}  // namespace qpl

// Byte strings.
#include "post.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "glyph.h"

// The bytes of the length header of a payload of n bytes: "(", the base-64
// digits of n without leading zeros, ")".
static i64 post_header_size(i64 n) {
    i64 size = 2;
    for (u64 rest = u64(n); rest > 0; rest /= 64) ++size;
    return size;
}

// Writes the length header of a payload of n bytes at text; the payload
// follows at text + post_header_size(n).
static void post_header_write(u8* text, i64 n) {
    i64 size = post_header_size(n);
    text[0] = '(';
    text[size - 1] = ')';
    u64 rest = u64(n);
    for (i64 i = size - 2; i >= 1; --i, rest /= 64) text[i] = u8(DIGIT64_ALPHABET[rest % 64]);  // least significant last
    post_header_seen_at(text, size - 1, n);  // read next, as a growing text is
}

// A new byte-string leaf for n payload bytes in a block holding a text of
// room bytes; the payload, at *payload, is the caller's to write.
static Node* post_new_room(i64 n, i64 room, u8** payload) {
    VORN_ASSERT(n >= 0);
    i64 header = post_header_size(n);
    Node* leaf = leaf_new_unwritten_room(header + n, std::max(room, header + n));
    post_header_write(leaf_bytes(leaf), n);
    *payload = leaf_bytes(leaf) + header;
    return leaf;
}

Node* post_new_unwritten(i64 n, u8** payload) { return post_new_room(n, 0, payload); }

// p's text, header and payload, made n payload bytes long in place: the
// payload moves when its header changes width, and bytes past the new end
// are cleared. The block must hold the new text; payload bytes past the old
// end are the caller's to write at the pointer returned.
static u8* post_resize(Node* p, i64 n) {
    i64 old_n;
    i64 old_header = leaf_post_close_index(p, &old_n) + 1;
    i64 header = post_header_size(n);
    u8* text = leaf_bytes(p);
    if (header != old_header) std::memmove(text + header, text + old_header, size_t(std::min(old_n, n)));
    post_header_write(text, n);
    leaf_text_resize(p, old_header + old_n, header + n);
    return text + header + std::min(old_n, n);
}

NodeRef post_grow_append(NodeRef p, const u8* bytes, i64 n) {
    i64 old_n;
    i64 old_header = leaf_post_close_index(p.node, &old_n) + 1;
    const u8* old = leaf_head(p.node) + old_header;
    i64 header = post_header_size(old_n + n);
    i64 size = header + old_n + n;
    // The common step of a text growing a piece at a time: the header keeps
    // its width and the block its room, so only the header's digits, the
    // new bytes and the terminating 0 are written (what post_resize and
    // leaf_text_resize write there for a text shorter than a long leaf).
    if (header == old_header && size < i64(AUX_LIMIT) && leaf_text_fits(p.node, size)) {
        u8* text = leaf_head(p.node);  // a byte string is always written
        post_header_write(text, old_n + n);
        if (n > 0) std::memcpy(text + size - n, bytes, size_t(n));
        text[size] = 0;
        return p;
    }
    if (!leaf_text_fits(p.node, size) && leaf_may_regrow(p.node, bytes)) {
        Node* leaf = leaf_regrow(p.node, post_header_size(old_n) + old_n, leaf_growth_room(size));
        p.node = leaf;
    }
    if (leaf_text_fits(p.node, size)) {
        u8* end = post_resize(p.node, old_n + n);
        if (n > 0) std::memcpy(end, bytes, size_t(n));
        return p;
    }
    u8* payload;
    Node* leaf = post_new_room(old_n + n, leaf_growth_room(size), &payload);
    if (old_n > 0) std::memcpy(payload, old, size_t(old_n));
    if (n > 0) std::memcpy(payload + old_n, bytes, size_t(n));
    return noderef_wrap(leaf);
}

NodeRef post_shrink_back(NodeRef p, i64 m) {
    i64 old_n;
    post_node_payload(p.node, &old_n);
    VORN_ASSERT(m >= 0 && m <= old_n);
    post_resize(p.node, old_n - m);
    return p;
}

NodeRef post_make(RtString s) {
    i64 n = string_length(s);
    u8* payload;
    Node* leaf = post_new_unwritten(n, &payload);
    if (n > 0) std::memcpy(payload, string_bytes(s), size_t(n));
    return noderef_wrap(leaf);
}

void post_require(NodeRef p) {
    VORN_ASSERT(node_is_leaf(p.node) && leaf_head(p.node)[0] == '(');
}

i64 post_close_index(NodeRef p) {
    post_require(noderef_copy(p));
    i64 length;
    return leaf_post_close_index(p.node, &length);
}

i64 post_payload_offset(NodeRef p) { return post_close_index(std::move(p)) + 1; }

i64 post_length(NodeRef p) {
    post_require(noderef_copy(p));
    i64 length;
    leaf_post_close_index(p.node, &length);
    return length;
}

RtString post_payload(NodeRef p) {
    post_require(noderef_copy(p));
    i64 n;
    const u8* bytes = post_node_payload(p.node, &n);
    return string_from_bytes(bytes, n);
}

// <0, 0 or >0 as payload a sorts before, equal to or after payload b.
static int post_order(const NodeRef& a, const NodeRef& b) {
    post_require(noderef_copy(a));
    post_require(noderef_copy(b));
    i64 na, nb;
    const u8* pa = post_node_payload(a.node, &na);
    const u8* pb = post_node_payload(b.node, &nb);
    int c = std::memcmp(pa, pb, size_t(std::min(na, nb)));  // memcmp compares unsigned bytes
    if (c != 0) return c;
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

bool post_less(NodeRef a, NodeRef b) { return post_order(a, b) < 0; }

bool post_gteq(NodeRef a, NodeRef b) { return post_order(a, b) >= 0; }

// The largest power of two strictly below n (n >= 2).
static i64 post_split_width(i64 n) {
    i64 m = 1;
    while (m * 2 < n) m *= 2;
    return m;
}

NodeRef post_split_front(NodeRef p) {
    post_require(noderef_copy(p));
    i64 n;
    const u8* bytes = post_node_payload(p.node, &n);
    VORN_ASSERT(n >= 2);
    return post_make(string_from_bytes(bytes, post_split_width(n)));
}

NodeRef post_split_back(NodeRef p) {
    post_require(noderef_copy(p));
    i64 n;
    const u8* bytes = post_node_payload(p.node, &n);
    VORN_ASSERT(n >= 2);
    i64 m = post_split_width(n);
    return post_make(string_from_bytes(bytes + (n - m), m));
}

NodeRef post_byte_to_term(NodeRef p) {
    post_require(noderef_copy(p));
    i64 n;
    const u8* bytes = post_node_payload(p.node, &n);
    VORN_ASSERT(n == 1);
    u8 c = bytes[0];
    auto bit = [c](int k) { return noderef_from_cstr((c >> k) & 1 ? "I" : "H"); };
    auto cell = [](NodeRef x, NodeRef y) {
        return node_app2(noderef_from_cstr("J"), std::move(x), std::move(y));
    };
    NodeRef low = cell(cell(bit(0), bit(1)), cell(bit(2), bit(3)));
    NodeRef high = cell(cell(bit(4), bit(5)), cell(bit(6), bit(7)));
    return node_app2(noderef_from_cstr("V"), std::move(low), std::move(high));
}

NodeRef post_to_zits(NodeRef p) {
    post_require(noderef_copy(p));
    i64 n;
    const u8* bytes = post_node_payload(p.node, &n);
    i64 depth = 0;
    for (i64 i = 0; i < n; ++i) {
        if (depth < 0 || bytes[i] == 0x0A) return noderef_from_cstr("Z");
        if (bytes[i] == '[') ++depth;
        else if (bytes[i] == ']') --depth;
    }
    if (depth != 0) return noderef_from_cstr("Z");
    std::string text;
    text.reserve(size_t(n) + 2);
    text.push_back('[');
    text.append(reinterpret_cast<const char*>(bytes), size_t(n));
    text.push_back(']');
    return noderef_wrap(leaf_new_from_bytes(text.data(), i64(text.size())));
}

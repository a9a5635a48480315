// Transfer encodings of the mail: Base64 (RFC 2045 alphabet, "=" padding),
// quoted-printable for 8-bit message text, and RFC 2047 encoded words for an
// 8-bit subject. Pure functions on bytes.
#pragma once
#include <string>
#include <string_view>

#include "codec/base64.h"

namespace mail {

// Base64 with no line breaks.
using codec::Base64Encode;
// Base64 in lines of at most line_len characters (a multiple of 4), each
// ended by CR LF; empty input gives an empty text.
std::string Base64Lines(std::string_view bytes, size_t line_len = 76);

// The login name or password as AUTH LOGIN sends it: the Base64 of the text;
// an empty text stays empty.
std::string LoginBase64(std::string_view text);

// Quoted-printable of text whose lines already end in CR LF: lines of at most
// 76 characters (soft breaks "=" CR LF), 8-bit bytes, "=" and controls other
// than tab as "=XX", white space before a line end encoded.
std::string QuotedPrintable(std::string_view crlf_text);

// True when every byte is 7-bit.
bool IsAscii(std::string_view text);

// The header value as it goes on the wire: unchanged when 7-bit; otherwise
// RFC 2047 "B" encoded words of the charset, at most 75 characters each,
// separated by CR LF SP (folded). A UTF-8 character is never split.
std::string EncodedWords(std::string_view text, std::string_view charset);

}  // namespace mail

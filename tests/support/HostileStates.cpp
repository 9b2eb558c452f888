/*
 * Builds the hostile blobs: all hand-made cases first, then `randomCount` random ones made from a
 * valid saved state. `binaryXml` gives every hand-made case the framework's framing: a 4-byte
 * little-endian magic, a 4-byte little-endian declared size, the text, and usually a terminating
 * zero. `addHandMade` adds groups in a fixed order: text values, foreign tags, odd tree shapes,
 * broken framing and bad UTF-8. `hostileStates` then cycles through six kinds of damage by `i %
 * 6`, drawing from one `juce::Random` seeded with `randomStart`, so the same seed and the same
 * valid state give the same blobs.
 */
#include "HostileStates.h"

#include <algorithm>
#include <cstring>

namespace brakfuzz
{
    namespace
    {
        constexpr uint32_t binaryXmlMagic = 0x21324356; // the framework's tag for binary XML

        // Writes `value` low byte first into `out[at]` to `out[at + 3]`, which must already exist;
        // for example, 0x00000102 is stored as 02 01 00 00.
        void putLittleEndian (std::vector<char>& out, size_t at, uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                out[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
        }

        // Values go in as they are, with no escaping, so a value can carry any byte. For example,
        // ("STATE", "5", "20") gives `<STATE><PARAM id="tear" value="5"/><PARAM id="hang"
        // value="20"/></STATE>`.
        std::string paramsWith (const std::string& tag, const std::string& tearValue, const std::string& hangValue)
        {
            return "<" + tag + "><PARAM id=\"tear\" value=\"" + tearValue + "\"/><PARAM id=\"hang\" value=\""
                   + hangValue + "\"/></" + tag + ">";
        }

        void addHandMade (std::vector<HostileState>& out)
        {
            // With the defaults, a case counts as ours and Tear may change; only the groups that
            // pass true are marked otherwise.
            const auto add = [&out] (std::string what, std::vector<char> bytes, bool foreign = false, bool tearKept = false)
            {
                out.push_back ({ std::move (what), std::move (bytes), foreign, tearKept });
            };

            // Values as text in the saved tree. The first group reads as a
            // number that is not finite in single precision (1e39 is finite
            // only as a double); the rest are finite, out of range, or no
            // number at all (which the framework reads as 0).
            const char* const notFinite[] = { "nan", "-nan", "NaN", "inf", "-inf", "+inf", "Infinity", "1e39", "1e999", "-1e999" };
            const char* const otherValues[] = { "-0.5", "100.05", "250", "-1e30", "3.4028235e38", "-0", "1e-46",
                                                "abc", "", "12abc", "0x41", " 7 ", "50%", "1,5", "--3", "." };

            for (const auto* v : notFinite)
            {
                // Both cases are marked `tearKept`, because Tear's text is not finite in each; the
                // second keeps Hang at a plain 20, so only Tear is bad.
                add (std::string ("not finite ") + v, binaryXml (paramsWith ("STATE", v, v)), false, true);
                add (std::string ("not finite tear only ") + v, binaryXml (paramsWith ("STATE", v, "20")), false, true);
            }

            // These are ours and not `tearKept`: the value is finite or not a number at all, so
            // Tear may take a new value.
            for (const auto* v : otherValues)
                add (std::string ("value '") + v + "'", binaryXml (paramsWith ("STATE", v, v)));

            // The right children under any other tag are someone else's.
            for (const auto* tag : { "state", "STATEX", "PARAM", "PROPERTIES", "S" })
                for (const auto* v : { "50", "nan", "1000" })
                    add (std::string ("tag ") + tag + " value " + v, binaryXml (paramsWith (tag, v, v)), true);

            // Odd shapes of our own tree.
            const std::string longText (100000, '7');
            // 2000 PARAM children alternate Tear (even i) and Hang (odd i), with values cycling
            // through 0 to 149; for example, i = 151 gives Hang the value 1.
            std::string manyParams = "<STATE>";
            for (int i = 0; i < 2000; ++i)
                manyParams += "<PARAM id=\"" + std::string (i % 2 == 0 ? "tear" : "hang") + "\" value=\"" + std::to_string (i % 150) + "\"/>";
            manyParams += "</STATE>";

            // Each shape's `tearKept` flag is copied into its HostileState as it stands.
            struct Shape { const char* what; std::string text; bool tearKept; };
            const Shape shapes[] = {
                { "empty STATE", "<STATE/>", false },
                { "no value attribute", "<STATE><PARAM id=\"tear\"/><PARAM id=\"hang\"/></STATE>", false },
                { "unknown id", "<STATE><PARAM id=\"gain\" value=\"nan\"/></STATE>", false },
                { "empty id", "<STATE><PARAM id=\"\" value=\"5\"/></STATE>", false },
                { "id twice", "<STATE><PARAM id=\"tear\" value=\"5\"/><PARAM id=\"tear\" value=\"inf\"/></STATE>", false },
                { "other child with our id", "<STATE><KNOB id=\"tear\" value=\"-inf\"/></STATE>", true },
                { "nested params", "<STATE><PARAM id=\"tear\" value=\"5\"><PARAM id=\"hang\" value=\"nan\"/></PARAM></STATE>", false },
                { "value as a child", "<STATE><PARAM id=\"tear\"><value>nan</value></PARAM></STATE>", false },
                { "long value", "<STATE><PARAM id=\"tear\" value=\"" + longText + "\"/></STATE>", false },
                { "long tag", "<STATE" + longText + "/>", false },
                { "many params", manyParams, false },
                { "text in the tree", "<STATE>nan<PARAM id=\"tear\" value=\"5\"/>inf</STATE>", false },
                { "entities", "<STATE><PARAM id=\"te&#97;r\" value=\"&#110;an\"/></STATE>", true },
                { "unclosed", "<STATE><PARAM id=\"tear\" value=\"5\"", false },
                { "doctype", "<!DOCTYPE STATE [<!ENTITY a \"nan\">]><STATE><PARAM id=\"tear\" value=\"&a;\"/></STATE>", false },
                { "base64 value", "<STATE><PARAM id=\"tear\" base64:value=\"AAAA\"/></STATE>", false },
            };

            // There are 100000 opening tags of 7 characters and 100000 closing tags of 8, so the
            // text is 1.5 million characters, with nesting 100000 deep.
            std::string deep;
            for (int i = 0; i < 100000; ++i) deep += "<STATE>";
            for (int i = 0; i < 100000; ++i) deep += "</STATE>";
            add ("deeply nested", binaryXml (deep));

            for (const auto& shape : shapes)
                add (shape.what, binaryXml (shape.text), false, shape.tearKept);

            // Broken framing and text.
            const std::string good = paramsWith ("STATE", "12", "34");
            // `size` is the default declared size: the text plus its terminating zero. The list
            // tries zero, one, one short, one over, far over, and sizes around the top of 31 and
            // 32 bits, which `binaryXml` casts to `uint32_t`.
            const auto size = (int64_t) good.size() + 1;

            for (const int64_t declared : { (int64_t) 0, (int64_t) 1, size - 1, size + 1, size + 4096,
                                            (int64_t) 0x7fffffff, (int64_t) 0x80000000, (int64_t) 0xffffffff })
                add ("declared size " + std::to_string (declared), binaryXml (good, declared));

            // The declared size matches the bytes that follow exactly, but no zero ends them.
            add ("no terminating zero", binaryXml (good, (int64_t) good.size(), false));
            add ("zero inside", binaryXml (std::string ("<STATE>") + '\0' + "<PARAM id=\"tear\" value=\"nan\"/></STATE>"));
            // The blob is just the 8-byte header with a declared size of 0. The next case declares
            // 100 bytes with none after it, and "nine bytes" is the header plus a single '<'
            // declared as 1.
            add ("magic only", binaryXml ("", 0, false));
            add ("magic and a size only", binaryXml ("", 100, false));
            add ("nine bytes", binaryXml ("<", 1, false));

            // Text that is not UTF-8: stray continuation bytes, a lead byte
            // with nothing after it (also as the very last byte), overlong
            // and out-of-range sequences.
            for (const auto& [what, bytes] : std::initializer_list<std::pair<const char*, std::string>> {
                     { "lone continuation", "\x80" }, { "lone lead", "\xc3" }, { "four-byte lead", "\xf0\x9f" },
                     { "ff", "\xff\xfe" }, { "overlong", "\xc0\xaf" }, { "beyond unicode", "\xf4\x90\x80\x80" } })
            {
                add (std::string ("bad UTF-8 in a value: ") + what, binaryXml (paramsWith ("STATE", std::string ("1") + bytes, "2")));
                // A `declaredSize` of -1 takes the default, the text size plus one, but with no
                // zero appended, so the header declares one byte more than follows.
                add (std::string ("bad UTF-8 at the end: ") + what, binaryXml ("<STATE/>" + bytes, -1, false));
                add (std::string ("bad UTF-8 in the tag: ") + what, binaryXml ("<ST" + bytes + "ATE/>"));
            }
        }
    }

    // A negative `declaredSize` means the text's size plus one; for example, 12 characters give
    // 13. `out` starts as 8 zero bytes, and the magic and size fill them.
    std::vector<char> binaryXml (const std::string& text, int64_t declaredSize, bool terminate)
    {
        std::vector<char> out (8);
        putLittleEndian (out, 0, binaryXmlMagic);
        putLittleEndian (out, 4, (uint32_t) (declaredSize >= 0 ? declaredSize : (int64_t) text.size() + 1));
        out.insert (out.end(), text.begin(), text.end());

        if (terminate)
            out.push_back (0);

        return out;
    }

    // The hand-made cases always come first, so a random blob's index in the result is its number
    // after the hand-made count.
    std::vector<HostileState> hostileStates (const std::vector<char>& valid, int randomCount, juce::int64 randomStart)
    {
        std::vector<HostileState> out;
        addHandMade (out);

        // Seeding with `randomStart` makes the draws, and so every random blob, repeat from run to
        // run.
        juce::Random random;
        random.setSeed (randomStart);

        // Overwrites every byte from index `from` to the end, leaving the bytes before it as they
        // are.
        const auto randomBytes = [&random] (std::vector<char>& bytes, size_t from)
        {
            for (size_t i = from; i < bytes.size(); ++i)
                bytes[i] = (char) random.nextInt (256);
        };

        for (int i = 0; i < randomCount; ++i)
        {
            HostileState s;
            const auto n = std::to_string (i);

            // The six kinds take turns; for example, i = 7 is a "magic and random bytes" blob and
            // i = 11 a "piece moved" blob.
            switch (i % 6)
            {
                case 0: // anything at all
                    s.what = "random bytes #" + n;
                    s.bytes.resize ((size_t) random.nextInt (300));
                    randomBytes (s.bytes, 0);
                    break;

                case 1: // the right magic, then anything
                    s.what = "magic and random bytes #" + n;
                    // A random declared size, masked to 32 bits. The blob is then resized to the
                    // 8-byte header plus 0 to 299 bytes, and only the bytes after the header are
                    // filled.
                    s.bytes = binaryXml ("", random.nextInt64() & 0xffffffff, false);
                    s.bytes.resize (8 + (size_t) random.nextInt (300));
                    randomBytes (s.bytes, 8);
                    break;

                case 2: // cut short
                    s.what = "truncated #" + n;
                    // Keeps a prefix of 0 to size − 1 bytes, so the cut never keeps the whole
                    // state.
                    s.bytes.assign (valid.begin(), valid.begin() + random.nextInt ((int) valid.size()));
                    break;

                case 3: // a few bits flipped anywhere
                {
                    s.what = "bit flips #" + n;
                    s.bytes = valid;
                    // One to eight flips, each of one bit at a random position; a position drawn
                    // twice can undo its own flip.
                    for (int flips = 1 + random.nextInt (8); --flips >= 0;)
                        s.bytes[(size_t) random.nextInt ((int) valid.size())] ^= (char) (1 << random.nextInt (8));
                    break;
                }

                case 4: // a few bytes replaced, most likely in the text
                {
                    s.what = "bytes replaced #" + n;
                    s.bytes = valid;
                    // One to four positions each get a random byte, which may equal the one
                    // already there.
                    for (int count = 1 + random.nextInt (4); --count >= 0;)
                        s.bytes[(size_t) random.nextInt ((int) valid.size())] = (char) random.nextInt (256);
                    break;
                }

                default: // a piece cut out or repeated
                {
                    s.what = "piece moved #" + n;
                    s.bytes = valid;
                    const auto from = (size_t) random.nextInt ((int) valid.size());
                    // `length` is clipped so the piece stays inside `valid`; for example, with a
                    // size of 100, `from` 90 and a draw of 30, the length is 10.
                    const auto length = std::min ((size_t) random.nextInt (40), valid.size() - from);

                    // Either removes the piece or puts a copy of it in front of itself, repeating
                    // it; a length of 0 leaves the bytes as they were.
                    if (random.nextBool())
                        s.bytes.erase (s.bytes.begin() + (long) from, s.bytes.begin() + (long) (from + length));
                    else
                        s.bytes.insert (s.bytes.begin() + (long) from, valid.begin() + (long) from, valid.begin() + (long) (from + length));
                    break;
                }
            }

            out.push_back (std::move (s));
        }

        return out;
    }
}

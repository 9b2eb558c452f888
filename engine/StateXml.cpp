#include "StateXml.h"

#include <cstring>

namespace brak
{
    namespace
    {
        // Far deeper than any state we write (two levels), far shallower than
        // what overflows a host thread's stack in the framework's recursive
        // XML reader and tree builder.
        constexpr int deepestNesting = 256;

        bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
        bool isNameBody (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
        bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

        // Whether the text is plain enough XML for the framework's reader to
        // take without complaint: element and attribute names are plain
        // ASCII XML names (the reader takes names that its own elements then
        // assert on), every tag is whole, and elements nest no deeper than
        // `limit`. Comments, CDATA, declarations and processing instructions
        // are passed over. Stricter than XML, never looser than the reader.
        bool isPlainXml (const char* text, int length, int limit)
        {
            int i = 0;
            int depth = 0;

            const auto startsWith = [&] (const char* s)
            {
                for (int k = 0; s[k] != 0; ++k)
                    if (i + k >= length || text[i + k] != s[k])
                        return false;
                return true;
            };

            const auto skipPast = [&] (const char* s)
            {
                for (; i < length; ++i)
                    if (startsWith (s))
                    {
                        i += (int) std::strlen (s);
                        return true;
                    }
                return false;
            };

            const auto name = [&]
            {
                if (i >= length || ! isNameStart (text[i]))
                    return false;
                while (i < length && isNameBody (text[i]))
                    ++i;
                return true;
            };

            const auto spaces = [&] { while (i < length && isSpace (text[i])) ++i; };

            while (i < length && text[i] != 0)
            {
                if (text[i] != '<')
                {
                    ++i;
                    continue;
                }

                bool whole = true;

                if (startsWith ("<!--"))
                {
                    whole = skipPast ("-->");
                }
                else if (startsWith ("<![CDATA["))
                {
                    whole = skipPast ("]]>");
                }
                else if (startsWith ("<!") || startsWith ("<?"))
                {
                    whole = skipPast (">");
                }
                else if (startsWith ("</"))
                {
                    i += 2;
                    whole = name();
                    spaces();
                    whole = whole && i < length && text[i++] == '>';
                    --depth;
                }
                else
                {
                    ++i;
                    if (! name() || ++depth > limit)
                        return false;

                    for (;;)
                    {
                        spaces();

                        if (i < length && text[i] == '>')        { ++i; break; }
                        if (startsWith ("/>"))                   { i += 2; --depth; break; }
                        if (! name())                            return false;

                        spaces();
                        if (i >= length || text[i++] != '=')     return false;
                        spaces();
                        if (i >= length || (text[i] != '"' && text[i] != '\''))
                            return false;

                        const char quote = text[i++];
                        while (i < length && text[i] != quote)
                            ++i;
                        if (i++ >= length)                       return false;
                    }
                }

                if (! whole)
                    return false;
            }

            return true;
        }
    }

    std::unique_ptr<juce::XmlElement> xmlFromSavedState (const void* data, int sizeInBytes)
    {
        // The binary XML form: a magic number, the declared size of the text
        // and the text, of which the reader takes what the blob holds.
        constexpr int headerSize = 8;

        if (data == nullptr || sizeInBytes <= headerSize)
            return {};

        const auto* bytes = static_cast<const char*> (data);
        const auto declared = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto length = juce::jmin (sizeInBytes - headerSize, declared);

        if (length > 0)
        {
            const auto* text = bytes + headerSize;

            if (! juce::CharPointer_UTF8::isValidString (text, length) || ! isPlainXml (text, length, deepestNesting))
                return {};
        }

        return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    }
}

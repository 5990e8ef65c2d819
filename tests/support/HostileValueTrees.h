#pragma once

// Binary ValueTree data (the form ValueTree::writeToStream writes, and the
// VST3 wrapper keeps its private data in) that lies about its counts or nests
// deeper than any stack holds: what a damaged or hostile project hands over.

#include <juce_core/juce_core.h>

#include <vector>

namespace harlune::test
{

/** A literal's bytes, zeros among them. */
template <size_t n>
juce::MemoryBlock bytes (const char (&literal)[n])
{
    return { literal, n - 1 };
}

/** A tree "a" announcing 2^31 - 1 properties, and none there. */
inline juce::MemoryBlock treeWithManyProperties() { return bytes ("a\0\4\xff\xff\xff\x7f"); }

/** A tree "a" announcing 2^31 - 1 children, and one there. */
inline juce::MemoryBlock treeWithManyChildren()
{
    return bytes ("a\0\0\4\xff\xff\xff\x7f"
                  "b\0\0\0");
}

/** A tree "a" whose property "p" is an array announcing 2^31 - 1 elements
    within a size of six bytes. */
inline juce::MemoryBlock treeWithLongArray() { return bytes ("a\0\1\1p\0\1\6\7\4\xff\xff\xff\x7f\0"); }

/** Trees "a" with a count of -2^31 (84 00 00 00 80, which writeCompressedInt
    never writes, and negating it overflows an int): of their properties, of
    their children, as the size of a property's value, and of an array's
    elements. */
inline juce::MemoryBlock treeWithPropertiesMinus2e31() { return bytes ("a\0\x84\0\0\0\x80"); }
inline juce::MemoryBlock treeWithChildrenMinus2e31() { return bytes ("a\0\0\x84\0\0\0\x80"); }
inline juce::MemoryBlock treeWithValueSizeMinus2e31() { return bytes ("a\0\1\1p\0\x84\0\0\0\x80"); }
inline juce::MemoryBlock treeWithArrayCountMinus2e31() { return bytes ("a\0\1\1p\0\1\6\7\x84\0\0\0\x80"); }

/** Trees "a", each the only child of the one before. */
inline juce::MemoryBlock nestedTrees (int depth)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < depth; ++i)
        out.write ("a\0\0\1\1", 5); // type "a", no properties, one child

    return out.getMemoryBlock();
}

/** A tree "a" whose one property "p" is an array holding an array, and so
    on, each with its true size. */
inline juce::MemoryBlock nestedArrays (int depth)
{
    const auto compressedSize = [] (int v)
    {
        juce::MemoryOutputStream out;
        out.writeCompressedInt (v);
        return (int) out.getDataSize();
    };

    std::vector<int> sizes { 0 }; // the innermost value is void
    for (int i = 0; i < depth; ++i)
        sizes.push_back (1 + compressedSize (1) + compressedSize (sizes.back()) + sizes.back());

    juce::MemoryOutputStream out;
    out.write ("a\0\1\1p\0", 6); // type "a", one property "p"
    for (int i = depth; i > 0; --i)
    {
        out.writeCompressedInt (sizes[(size_t) i]);
        out.writeByte (7); // an array
        out.writeCompressedInt (1);
    }
    out.writeCompressedInt (0); // the void value
    out.writeCompressedInt (0); // no children

    return out.getMemoryBlock();
}

} // namespace harlune::test

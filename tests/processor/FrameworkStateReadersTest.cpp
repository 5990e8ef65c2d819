// The framework's readers that a host's stored state passes through before
// the instrument sees it (the LV2 wrapper's base64 text, the VST3 wrapper's
// private data as a binary tree), on their own: cheap enough to run under
// the sanitizers with the other processor tests. DamagedState.* in the host
// suite restores such states through the built plug-ins.

#include "support/HostileValueTrees.h"
#include "support/JuceGTest.h"

#include <juce_data_structures/juce_data_structures.h>

using harlune::test::str;

TEST (FrameworkStateReaders, Base64TextWhoseSizeItCannotHoldIsRefusedAndTheBlockKept)
{
    // "abcdefgh" holds six bytes (six bits a character).
    for (const char* text : { "-1.abc", "4294967295.abc", "-2147483648.abc", "184467440737095516170.abc",
                              "7.abcdefgh", "+5.abcdefgh", "5x.abcdefgh", "no dot" })
    {
        SCOPED_TRACE (text);
        juce::MemoryBlock block ("kept", 4);
        EXPECT_FALSE (block.fromBase64Encoding (text));
        EXPECT_EQ (juce::MemoryBlock ("kept", 4), block);
    }

    for (const char* text : { "6.abcdefgh", " 6.abcdefgh", "0.", "0.abc" })
    {
        SCOPED_TRACE (text);
        juce::MemoryBlock block;
        EXPECT_TRUE (block.fromBase64Encoding (text));
        EXPECT_EQ ((size_t) juce::String (text).trim().getIntValue(), block.getSize());
    }

    juce::Random random (7);
    for (const int size : { 0, 1, 2, 3, 4, 1000 })
    {
        juce::MemoryBlock original ((size_t) size);
        random.fillBitsRandomly (original.getData(), original.getSize());
        juce::MemoryBlock decoded;
        EXPECT_TRUE (decoded.fromBase64Encoding (original.toBase64Encoding()));
        EXPECT_EQ (original.getSize(), decoded.getSize());
        EXPECT_TRUE (size == 0 || original == decoded) << size; // (== on empty blocks passes memcmp a null pointer)
    }
}

TEST (FrameworkStateReaders, BinaryTreeThatLiesAboutItsCountsOrNestsTooDeepReadsAsFarAsItHolds)
{
    // Each read ends at once; without the checks they ran for over a minute,
    // filled memory or overflowed the stack.
    for (const auto& data : { harlune::test::treeWithManyProperties(), harlune::test::treeWithManyChildren(),
                              harlune::test::treeWithLongArray(), harlune::test::nestedTrees (200000),
                              harlune::test::nestedArrays (200000) })
        EXPECT_EQ (str ("a"), juce::ValueTree::readFromData (data.getData(), data.getSize()).getType().toString());

    // A count no int can negate reads as corrupt data, without the undefined
    // negation (which the sanitizer build of these tests reports).
    for (const auto& data : { harlune::test::treeWithPropertiesMinus2e31(), harlune::test::treeWithChildrenMinus2e31(),
                              harlune::test::treeWithValueSizeMinus2e31(), harlune::test::treeWithArrayCountMinus2e31() })
        EXPECT_EQ (str ("a"), juce::ValueTree::readFromData (data.getData(), data.getSize()).getType().toString());

    // Trees and arrays nested as deep as stored ones plausibly are, and the
    // wrapper's own private data, read whole.
    for (const int depth : { 1, 100, 255 })
    {
        SCOPED_TRACE (depth);
        const auto trees = harlune::test::nestedTrees (depth);
        auto tree = juce::ValueTree::readFromData (trees.getData(), trees.getSize());
        int treeDepth = 0;
        for (; tree.isValid(); tree = tree.getChild (0))
            ++treeDepth;
        EXPECT_EQ (depth, treeDepth);

        const auto arrays = harlune::test::nestedArrays (depth);
        auto value = juce::ValueTree::readFromData (arrays.getData(), arrays.getSize()).getProperty ("p");
        int arrayDepth = 0;
        for (; value.isArray() && value.size() == 1; ++arrayDepth)
        {
            const auto inner = value[0]; // a copy: value[0] lives in the array it replaces
            value = inner;
        }
        EXPECT_EQ (depth, arrayDepth);
    }

    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", true, nullptr);
    juce::MemoryOutputStream out;
    privateData.writeToStream (out);
    EXPECT_TRUE (privateData.isEquivalentTo (juce::ValueTree::readFromData (out.getData(), out.getDataSize())));
}

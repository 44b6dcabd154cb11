/*
 * Tests whether the Vorbis decoder can be set up from a file's header packets, before any audio is
 * decoded. The packets first go through the library's own parser. The setup packet is then read a
 * second time, bit by bit, to find codebooks without a dimension where values are decoded, which
 * the library must not be allowed to build. Only when that finds nothing is a trial decoder built
 * and thrown away. The order matters: the trial build would not return for some of the headers
 * that the second reading rejects.
 */
#include "audio_files/OggVorbisHeaders.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <array>
#include <cmath>
#include <vector>

namespace veldranix::audio_files
{

namespace
{
    juce::String damaged (const juce::String& what)
    {
        return "The audio file's header is damaged or false: its Vorbis setup header " + what;
    }

    /** Bits needed for v (the Vorbis "ilog"). */
    int bitsFor (long v)
    {
        // Gives 0 for 0, 1 for 1, 3 for 5 and 4 for 8.
        int bits = 0;
        for (; v > 0; v >>= 1)
            ++bits;
        return bits;
    }

    /** The values of a lattice codebook: the largest r with r to the power dimensions at most entries. */
    long latticeValues (long entries, long dimensions)
    {
        if (entries < 1 || dimensions < 1)
            return 0;
        // Compares by division before multiplying, so the power never grows beyond entries and
        // cannot overflow. For 10 entries and 2 dimensions, 3 fits (9), while 4 fails at its
        // second step, since 4 is more than 10 / 4 = 2.
        const auto fits = [entries, dimensions] (long r)
        {
            long power = 1;
            for (long d = 0; d < dimensions; ++d)
            {
                if (power > entries / r)
                    return false;
                power *= r;
            }
            return true;
        };
        // The floating-point root may land just beside the true whole number, so it is only a
        // first guess that the two loops correct with exact arithmetic. 81 entries of 4 dimensions
        // must give 3, even if the root comes out as 2.999.
        auto r = std::max (1L, (long) std::floor (std::pow ((double) entries, 1.0 / (double) dimensions)));
        while (r > 1 && ! fits (r))
            --r;
        while (fits (r + 1))
            ++r;
        return r;
    }

    /** The setup header read far enough to know each codebook's dimension and which codebooks decode
        values (residue stages and floors of type 0). False when it ends early or says what no decoder
        takes; the decoder's own header parser refuses those files before decoding. */
    struct SetupBooks
    {
        // The index is the codebook's number, by which valueBooks refers to it; a number may occur
        // there more than once.
        std::vector<long> dimensions;
        std::vector<long> valueBooks;
        bool valuesWithoutDimension = false;
    };

    // The fields have no markers between them, so each must be read at its exact width and in
    // order, even where its value is not used: one wrong width shifts everything after it. A read
    // past the packet's end gives -1, which is what the tests for negative values catch.
    bool readSetup (ogg_packet& packet, SetupBooks& books)
    {
        oggpack_buffer bits;
        oggpack_readinit (&bits, packet.packet, (int) packet.bytes);
        const auto read = [&bits] (int count) { return oggpack_read (&bits, count); };

        if (read (8) != 5)
            return false;
        for (int i = 0; i < 6; ++i)
            if (read (8) < 0)
                return false;

        // Counts in this header are stored as one less than they are, so a stored 0 means one
        // codebook; the same holds for the other counts read with + 1 below.
        const auto codebooks = read (8) + 1;
        for (long b = 0; b < codebooks; ++b)
        {
            if (read (24) != 0x564342)
                return false;
            const auto dimensions = read (16);
            const auto entries = read (24);
            if (dimensions < 0 || entries < 0)
                return false;
            books.dimensions.push_back (dimensions);

            const auto ordered = read (1);
            if (ordered == 0)
            {
                // In a sparse codebook a flag bit comes before each entry, and an entry that is
                // not used has no length after it. Without the sparse flag every entry has its 5
                // bits.
                const auto sparse = read (1);
                for (long e = 0; e < entries; ++e)
                    if ((sparse == 1 ? read (1) == 1 : true) && read (5) < 0)
                        return false;
            }
            else if (ordered == 1)
            {
                // Each run of entries is one bit longer than the one before; no code is longer than 32 bits.
                for (long e = 0, length = read (5) + 1; e < entries; ++length)
                {
                    // The width of the run's count shrinks with the entries left: 8 left take 4
                    // bits, and after a run of 3 the 5 left take 3 bits. A run of 0 is allowed,
                    // and the limit on length then ends the loop.
                    const auto number = read (bitsFor (entries - e));
                    if (length < 1 || length > 32 || number < 0 || number > entries - e)
                        return false;
                    e += number;
                }
            }
            else
            {
                return false;
            }

            const auto lookup = read (4);
            if (lookup == 1 || lookup == 2)
            {
                // The decoder sizes the values of such a codebook by its dimension, and with none never finishes.
                if (dimensions == 0)
                    books.valuesWithoutDimension = true;
                // These two results are not looked at: if the packet ended in them, the one-bit
                // read below fails as well.
                read (32);
                read (32);
                const auto valueBits = read (4) + 1;
                if (read (1) < 0)
                    return false;
                // A lattice codebook stores one short list that all its dimensions share, the
                // other kind a value for each dimension of each entry: 81 entries of 4 dimensions
                // store 3 values or 324. Without a dimension there is nothing to step over in
                // either case.
                const auto values =
                    lookup == 1 ? (dimensions == 0 ? 0 : latticeValues (entries, dimensions)) : entries * dimensions;
                for (long v = 0; v < values; ++v)
                    if (read ((int) valueBits) < 0)
                        return false;
            }
            else if (lookup != 0)
            {
                return false;
            }
        }

        // These are placeholders in the format, and the only value allowed for one is 0.
        const auto transforms = read (6) + 1;
        for (long t = 0; t < transforms; ++t)
            if (read (16) != 0)
                return false;

        const auto floors = read (6) + 1;
        for (long f = 0; f < floors; ++f)
        {
            const auto type = read (16);
            if (type == 0)
            {
                read (8);
                read (16);
                read (16);
                read (6);
                read (8);
                // Floors of this type decode their curve as vectors from these codebooks, so the
                // codebooks need a dimension and are noted.
                const auto count = read (4) + 1;
                for (long i = 0; i < count; ++i)
                {
                    const auto book = read (8);
                    if (book < 0)
                        return false;
                    books.valueBooks.push_back (book);
                }
            }
            else if (type == 1)
            {
                // A floor of type 1 uses its codebooks for entry numbers alone, not for vectors of
                // values, so the book numbers in it are read past and not noted.
                const auto partitions = read (5);
                if (partitions < 0)
                    return false;
                std::vector<long> partitionClass ((size_t) partitions);
                long maxClass = -1;
                // Classes are described only up to the highest one in use: partitions of classes
                // 0, 2 and 1 are followed by three descriptions, and no partitions by none.
                for (auto& c : partitionClass)
                    maxClass = std::max (maxClass, c = read (4));
                std::vector<long> classDimensions ((size_t) std::max (0L, maxClass + 1));
                for (auto& d : classDimensions)
                {
                    d = read (3) + 1;
                    const auto subclasses = read (2);
                    if (subclasses < 0)
                        return false;
                    if (subclasses > 0)
                        read (8);
                    // The number of books is a power of two: 2 subclass bits mean 4 books, and 0
                    // bits still mean one.
                    for (long s = 0; s < (1L << subclasses); ++s)
                        read (8);
                }
                read (2);
                const auto rangeBits = read (4);
                if (rangeBits < 0)
                    return false;
                // Each partition holds as many positions as its class has dimensions: classes 0,
                // 1, 0 with dimensions 2 and 3 give 2 + 3 + 2 = 7 positions to pass over.
                for (const auto c : partitionClass)
                    for (long d = 0; c >= 0 && d < classDimensions[(size_t) c]; ++d)
                        if (read ((int) rangeBits) < 0)
                            return false;
            }
            else
            {
                return false;
            }
        }

        const auto residues = read (6) + 1;
        for (long r = 0; r < residues; ++r)
        {
            if (read (16) > 2)
                return false;
            read (24);
            read (24);
            read (24);
            const auto classifications = read (6) + 1;
            read (8);
            // The packet holds the cascades of all classifications first and the book numbers
            // after them, so the cascades are kept for a second pass.
            std::vector<long> cascades;
            for (long c = 0; c < classifications; ++c)
            {
                // The low three bits are always present, the high five only after a set flag: low
                // 5 and high 2 make 5 + 16 = 21, which has bits 0, 2 and 4 set and so is followed
                // by three book numbers. A failed read of either part leaves the value negative.
                auto cascade = read (3);
                if (read (1) == 1)
                    cascade |= read (5) << 3;
                if (cascade < 0)
                    return false;
                cascades.push_back (cascade);
            }
            for (const auto cascade : cascades)
                for (int stage = 0; stage < 8; ++stage)
                    if ((cascade & (1 << stage)) != 0)
                    {
                        const auto book = read (8);
                        if (book < 0)
                            return false;
                        books.valueBooks.push_back (book);
                    }
        }

        // The mappings and modes hold no codebook; the decoder's own parser checks them.
        return true;
    }

} // namespace

// Gives the reason as a sentence, or an empty string. The packets must be in stream order
// (identification, comment, setup), since the library's parser takes them only so and readSetup is
// given the last.
juce::String OggVorbisHeaders::check (const std::array<std::vector<unsigned char>, 3>& headerPackets)
{
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);

    // The decoder reads the packets through pointers to bytes that it may not change here.
    auto packets = headerPackets;
    std::array<ogg_packet, 3> ogg {};
    for (size_t i = 0; i < packets.size(); ++i)
    {
        ogg[i].packet = packets[i].data();
        ogg[i].bytes = (long) packets[i].size();
        // The library accepts the identification header only in a packet marked as the beginning
        // of the stream.
        ogg[i].b_o_s = i == 0 ? 1 : 0;
        ogg[i].packetno = (ogg_int64_t) i;
    }

    // Every way out after the two init calls goes through here, so that what the parser allocated
    // is released.
    const auto finish = [&info, &comment] (const juce::String& problem)
    {
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        return problem;
    };

    bool taken = true;
    // After the first packet that is refused, the rest are not given to the parser.
    for (auto& packet : ogg)
        taken = taken && vorbis_synthesis_headerin (&info, &comment, &packet) == 0;

    juce::String problem;
    SetupBooks books;
    // The reason is still empty here: a header that the library's own parser refuses is not
    // reported by this check.
    if (! taken)
        return finish (problem);

    // Read here first: the decoder's own building of a codebook of values without a dimension never ends.
    if (! readSetup (ogg[2], books))
        problem = damaged ("cannot be read.");
    else if (books.valuesWithoutDimension)
        problem = damaged ("holds a codebook of values without a dimension.");
    // The first problem found is kept. A book number beyond the codebooks is passed over, as it
    // has no dimension to look up.
    for (const auto book : books.valueBooks)
        if (problem.isEmpty() && book < (long) books.dimensions.size() && books.dimensions[(size_t) book] < 1)
            problem = damaged ("holds a codebook of no dimension that audio is decoded with.");

    // Building is tried only when nothing was found above, since it might otherwise not return.
    if (problem.isEmpty())
    {
        // The decoder builds its codebooks here; one that fails leaves it unable to decode safely.
        vorbis_dsp_state decoder {};
        if (vorbis_synthesis_init (&decoder, &info) != 0)
            problem = damaged ("holds a codebook whose code lengths make no whole code.");
        // Has to come before finish clears info, which the decoder state still points to.
        vorbis_dsp_clear (&decoder);
    }

    return finish (problem);
}

} // namespace veldranix::audio_files

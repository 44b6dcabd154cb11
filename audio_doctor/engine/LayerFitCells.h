#pragma once

#include "audio_doctor/engine/LayerFitCell.h"

#include <iterator>
#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** Makes the cells of one time frame of a Layer Fit analysis from what the analysis kept of it. */
class LayerFitFrameMaker
{
public:
    virtual ~LayerFitFrameMaker() = default;

    virtual juce::int64 getNumFrames() const = 0;
    virtual int getNumBands() const = 0;

    /** Writes the frame's getNumBands() cells, band by band, from cells on. */
    virtual void makeFrame (juce::int64 frame, LayerFitCell* cells) const = 0;
};

/** The cells of a Layer Fit result, frame by frame (all bands of frame 0, then of frame 1, ...).
    An analysis keeps only its measured band levels (a few bytes a cell instead of a whole cell)
    and the cells are made again a frame at a time as they are read; cells given one by one are
    held as they are. Reading is thread-safe: each reader and iterator keeps its own frame. */
class LayerFitCells
{
public:
    LayerFitCells() = default;
    LayerFitCells (std::vector<LayerFitCell> cellsToHold) : held (std::move (cellsToHold)) {}
    explicit LayerFitCells (std::shared_ptr<const LayerFitFrameMaker> frameMaker) : maker (std::move (frameMaker)) {}

    LayerFitCells& operator= (std::vector<LayerFitCell> cellsToHold)
    {
        held = std::move (cellsToHold);
        maker = nullptr;
        return *this;
    }

    size_t size() const noexcept
    {
        return maker != nullptr ? (size_t) maker->getNumFrames() * (size_t) maker->getNumBands() : held.size();
    }

    bool empty() const noexcept { return size() == 0; }

    /** Where the cells that hold the latest end time and every band index begin: the first cell of the last frame
        for cells an analysis made (its frames follow one another in time, each with every band), else 0. */
    size_t lastFrameStart() const noexcept
    {
        if (maker == nullptr || maker->getNumFrames() <= 0)
            return 0;
        return (size_t) (maker->getNumFrames() - 1) * (size_t) maker->getNumBands();
    }

    /** Adds a cell to cells given one by one (those an analysis made stay as they are). */
    void push_back (const LayerFitCell& cell)
    {
        jassert (maker == nullptr);
        if (maker == nullptr)
            held.push_back (cell);
    }

    /** One cell; reading many in order goes faster through a Reader. */
    LayerFitCell operator[] (size_t index) const
    {
        Reader reader (*this);
        return reader.at (index);
    }

    /** Reads cells by index, making each frame once while the cells read stay in it. */
    class Reader
    {
    public:
        explicit Reader (const LayerFitCells& cellsToRead) : cells (&cellsToRead) {}

        /** The cell at index; the reference lasts until a cell of another frame is read. */
        const LayerFitCell& at (size_t index)
        {
            if (cells->maker == nullptr)
                return cells->held[index];

            const auto bands = (size_t) cells->maker->getNumBands();
            const auto frame = (juce::int64) (index / bands);
            if (frame != madeFrame)
            {
                frameCells.resize (bands);
                cells->maker->makeFrame (frame, frameCells.data());
                madeFrame = frame;
            }
            return frameCells[index % bands];
        }

    private:
        const LayerFitCells* cells;
        std::vector<LayerFitCell> frameCells;
        juce::int64 madeFrame = -1;
    };

    class const_iterator
    {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = LayerFitCell;
        using difference_type = std::ptrdiff_t;
        using pointer = const LayerFitCell*;
        using reference = const LayerFitCell&;

        const_iterator (const LayerFitCells& cells, size_t position) : reader (cells), index (position) {}

        reference operator*() { return reader.at (index); }
        pointer operator->() { return &reader.at (index); }
        const_iterator& operator++()
        {
            ++index;
            return *this;
        }
        bool operator== (const const_iterator& other) const noexcept { return index == other.index; }
        bool operator!= (const const_iterator& other) const noexcept { return index != other.index; }

    private:
        Reader reader;
        size_t index;
    };

    const_iterator begin() const { return { *this, 0 }; }
    const_iterator end() const { return { *this, size() }; }

private:
    std::vector<LayerFitCell> held;
    std::shared_ptr<const LayerFitFrameMaker> maker;
};

} // namespace veldranix::audio_doctor

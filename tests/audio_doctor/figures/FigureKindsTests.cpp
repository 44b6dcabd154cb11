// The figure kinds as one list: the count follows the list, and the legibility samples hold every kind, so a kind
// added later is drawn, checked and sampled like the others or the build and these tests say where it is not.
#include "audio_doctor/figures/FigureKind.h"
#include "audio_doctor/figures/FigureRenderer.h"
#include "tests/audio_doctor/figures/FigureLegibility.h"

#include <gtest/gtest.h>

#include <set>

using namespace veldranix::audio_doctor;

TEST (FigureKinds, TheCountFollowsTheListAndEveryKindIsDrawnAsItself)
{
    static_assert (figureKindCount == layerFitFusion + 1, "the kinds' values follow one another from 0");
    EXPECT_FALSE (isFigureKind (-1));
    EXPECT_FALSE (isFigureKind (figureKindCount));
    EXPECT_FALSE (isListedFigureKind (static_cast<FigureKind> (figureKindCount)));

    for (int kind = 0; kind < figureKindCount; ++kind)
    {
        EXPECT_TRUE (isListedFigureKind (static_cast<FigureKind> (kind))) << kind;
        FigureSnapshot snapshot;
        snapshot.kind = kind;
        EXPECT_TRUE (figureHasPrintLayout (snapshot)) << kind;
    }
}

TEST (FigureKinds, TheLegibilitySamplesHoldEveryKind)
{
    std::set<int> sampled;
    for (const auto& [name, snapshot] : test::legibilitySnapshots())
        sampled.insert (snapshot.kind);

    for (int kind = 0; kind < figureKindCount; ++kind)
        EXPECT_EQ (sampled.count (kind), 1u) << "no legibility sample draws figure kind " << kind;
}

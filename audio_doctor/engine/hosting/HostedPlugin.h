#pragma once

#include "audio_doctor/engine/Asset.h"
#include "audio_doctor/engine/hosting/ChangedParameter.h"
#include "audio_doctor/engine/hosting/OfflineRenderResult.h"
#include "audio_doctor/engine/hosting/ParameterInfo.h"

#include "audio_doctor/engine/hosting/PluginModule.h"

#include <memory>
#include <vector>

namespace veldranix::audio_doctor
{

/** One plug-in slot of the Audio Doctor: a VST3 plug-in loaded from a ".vst3" bundle, with its
    description, an optional live editing instance, its saved state and the parameters that
    differ from their defaults.

    States: empty (nothing loaded), live (loaded with an instance) and parked (loaded, the
    instance released, the state kept in savedState; ensureInstance brings it back).

    Used on the message thread only: every instance it owns is created, prepared, released
    and deleted there. Offline renders never touch the live instance; they work on a fresh
    instance made from the description and a copied state block (OfflineRender.h).
    Operations that take an error text set it to the empty string on success.
*/
class HostedPlugin
{
public:
    HostedPlugin();
    /** Releases and deletes a live instance (releasePluginInstance). */
    ~HostedPlugin();

    HostedPlugin (const HostedPlugin&) = delete;
    HostedPlugin& operator= (const HostedPlugin&) = delete;

    /** Unloads the slot, scans the bundle and loads its first plug-in type into a new editing
        instance (at the slot's processing set-up, real-time). On failure the slot stays empty. */
    bool loadFromFile (const juce::File& bundle, juce::String& error);

    /** The same for a path text (from a project or job file); a path that is not absolute
        finds no plug-in instead of being resolved against the working folder. */
    bool loadFromFile (const juce::String& bundlePath, juce::String& error);

    /** Loads the plug-in type that a scan of its bundle described (in this process or in the
        probe's, see PluginBundleProbe.h) into a new editing instance, without scanning the
        bundle again: a scan makes and initialises an instance of every type the bundle holds.
        On failure the slot stays empty and the message names the bundle. */
    bool loadDescribed (const juce::PluginDescription& described, juce::String& error);

    /** Releases and deletes the live instance and empties the slot. */
    void unload();

    /** The sample rate and block size at which the editing instances this slot makes from now on
        run (48000 Hz and 512 samples until set; values that are not positive are ignored). A job
        sets its render's, so that the plug-in runs at the rate it renders at and the values it
        reports for its processing set-up are the render's. */
    void setProcessingSetUp (double sampleRate, int blockSize);

    /** Makes sure a live instance exists, recreating a parked slot's instance from its
        description and saved state. Does not rebuild the changed-parameter list. */
    bool ensureInstance (juce::String& error);

    /** Refreshes the saved state from the live instance (when there is one) and copies it
        into stateOut. An empty state is a success. */
    bool captureState (juce::MemoryBlock& stateOut, juce::String& error);

    /** Parks a live slot: empties the saved state, refreshes the changed parameters, stores the
        instance's state, then releases and deletes the instance (message thread). Nothing
        happens when the slot is empty or already parked. */
    void park();

    /** Rebuilds changedParameters from the live instance; nothing without one. */
    void refreshChangedParameters();

    /** Notes that the live instance's processor holds the values its parameters show (after the
        instance was made or given a whole state), so that only values changed later are handed to
        it when the state is captured. */
    void noteProcessorHoldsParameterValues();

    /** One entry per parameter of the live instance, in order; empty without an instance. */
    std::vector<ParameterInfo> getParameters() const;

    /** What a record of the slot keeps: the live instance's parameters, or for a parked slot
        those it had when it was parked (its state is kept too); empty when nothing is loaded. */
    std::vector<ParameterInfo> getRecordedParameters() const;

    /** The live instance's parameter that a query names: its index ("3"), its report id
        ("param_3"), its name (case-insensitive) or its own parameter id. Null when none. */
    juce::AudioProcessorParameter* findParameter (const juce::String& query) const;

    /** Sets one parameter of the live instance (value clamped to 0..1) inside a change gesture
        and refreshes the changed-parameter list. */
    bool setParameter (const juce::String& query, float normalisedValue, juce::String& error);

    /** The live instance's parameter whose own id (its parameter id, or the id the plug-in
        itself gave it) is the query, trimmed, in any letter case. Null when none. */
    juce::AudioProcessorParameter* findParameterById (const juce::String& id) const;

    /** setParameter for a text given as a parameter id: a parameter's own id is looked for
        first, so a digit-only id never selects the parameter at that position instead when
        the plug-in's ids differ from its positions; then as setParameter. */
    bool setParameterById (const juce::String& id, float normalisedValue, juce::String& error);

    juce::PluginDescription getDescription() const;

    /** "<name> (<format>)" when loaded, else "No plugin loaded". */
    juce::String getDisplayName() const;

    /** Renders dry audio through a fresh instance of this slot's plug-in, all on the calling
        thread, which is meant to be the message thread (see OfflineRender.h); called from
        another thread it hands the instance's creation and deletion to the message thread. */
    OfflineRenderResult renderOffline (const Asset& dry, const juce::MemoryBlock* state, double fallbackTailSeconds);

    // The slot's data, public so that the owner can park and inspect the slot directly.
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownPlugins;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MemoryBlock savedState;
    std::vector<ChangedParameter> changedParameters;
    std::vector<ParameterInfo> parkedParameters; // the parameters at the last park
    std::vector<float> processorValues;          // the live instance's values its processor holds
    bool loaded = false;

private:
    double editingSampleRate = 48000.0;
    int editingBlockSize = 512;

    std::unique_ptr<juce::AudioPluginInstance> prepareEditingInstance (const juce::MemoryBlock* state,
                                                                       juce::String& error);

    /** Sets a parameter found for the query (null: not found) as a host gesture. */
    bool setFoundParameter (juce::AudioProcessorParameter* parameter, const juce::String& query, float normalisedValue,
                            juce::String& error);
};

/** Releases and deletes a hosted instance (message thread) in the order the VST3 hosting rules
    ask: processing off, deactivate, disconnect, terminate, and only then the release of its
    component, after every other interface the host took from it. Every instance this program
    hosts goes this way. Nothing happens for a null holder. */
void releasePluginInstance (std::unique_ptr<juce::AudioPluginInstance>& instance);

/** True when the file's extension, lower-cased, is ".vst3" (the name alone is checked). */
bool isVst3Bundle (const juce::File& file);

/** Loading a plug-in runs its code, so a path that a job, a project or a chooser names must be a
    ".vst3" bundle: anything else is refused before the format scans (and so loads) it, with
    "Plug-in path is not a .vst3 bundle: " and the path text as given. */
bool checkVst3BundlePath (const juce::File& bundle, const juce::String& pathText, juce::String& error);

/** The first existing system or user VST3 folder, else the user's home folder. */
juce::File defaultVst3Folder();

/** Puts input bus 0 and output bus 0 to stereo, disabling the other buses when the instance
    accepts that, else keeping them; leaves the layout alone when neither is accepted. */
void configureStereoBuses (juce::AudioPluginInstance& instance);

/** "param_" followed by the decimal index. */
juce::String parameterIdForIndex (int index);

} // namespace veldranix::audio_doctor

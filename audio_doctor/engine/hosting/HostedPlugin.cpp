#include "audio_doctor/engine/hosting/HostedPlugin.h"

#include "audio_doctor/engine/DryWetComparison.h"
#include "audio_doctor/engine/hosting/OfflineRender.h"
#include "audio_doctor/engine/hosting/ResidentModules.h"
#include "platform/SpecialFolders.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <cmath>

namespace veldranix::audio_doctor
{

namespace
{
    constexpr int fallbackBlockSize = 512;
    constexpr float changedThreshold = 0.0025f;

    const juce::String noPluginLoadedError ("No plugin loaded.");
    const juce::String creationFailedError ("Plugin instance creation failed.");
    const juce::String noTypeFoundError ("No VST3 plugin type found in selected package.");

    /** A load failure names the bundle: "<message without its full stop>: <path>". */
    juce::String withBundlePath (const juce::String& message, const juce::String& path)
    {
        if (path.trim().isEmpty())
            return message;

        auto text = message.trim();
        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
        return text + ": " + path;
    }

    /** The parameter's own id when it carries one, else the index form. */
    juce::String parameterIdOf (juce::AudioProcessorParameter& parameter, int index)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
            if (withId->paramID.isNotEmpty())
                return withId->paramID;

        return parameterIdForIndex (index);
    }

    /** The plug-in's own text for a normalised value, else its current-value text, else percent. */
    juce::String displayTextOf (juce::AudioProcessorParameter& parameter, float value)
    {
        auto text = parameter.getText (value, 80).trim();
        if (text.isEmpty())
            text = parameter.getCurrentValueAsText().trim();
        if (text.isEmpty())
            text = juce::String ((double) value * 100.0, 1) + "%";
        return text;
    }

    /** Only the digits 0-9, short enough for an int; -1 otherwise. */
    int parseIndexText (const juce::String& text)
    {
        if (text.isEmpty() || text.length() > 9 || ! text.containsOnly ("0123456789"))
            return -1;
        return text.getIntValue();
    }

    /** The parameter through which a host changes the plug-in's program (a VST3 plug-in's
        program-change parameter): the one whose steps are the programs and whose texts are their
        names. Null when the plug-in has no programs. */
    juce::AudioProcessorParameter* programParameterOf (juce::AudioPluginInstance& instance)
    {
        const auto programs = instance.getNumPrograms();
        if (programs < 2)
            return nullptr;
        for (auto* parameter : instance.getParameters())
            if (parameter != nullptr && parameter->getNumSteps() == programs
                && parameter->getText (0.0f, 256).trim() == instance.getProgramName (0).trim()
                && parameter->getText (1.0f, 256).trim() == instance.getProgramName (programs - 1).trim())
                return parameter;
        return nullptr;
    }

    std::vector<float> parameterValuesOf (const juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (auto* parameter : instance.getParameters())
            values.push_back (parameter != nullptr ? parameter->getValue() : 0.0f);
        return values;
    }

    /** Hands pending host-side parameter changes to the plug-in's processor by running one block
    of silence through the (prepared) editing instance. Many plug-ins take parameter changes
    into their processor only while processing and save their state from the processor, so
    without this a value set by the host or in the editor would be missing from the state.

    A plug-in's controller may change values by itself (loading the program a host chose through
    its program parameter sets the program's values): the framework takes those from the
    controller but hands them to no processor, so the values reported and the state rendered
    would differ. Every value that moved since the processor was last handed its values (except
    the program parameter's own, which would load the program again over later changes) is
    therefore handed on as well. processorValues is what the processor holds afterwards. */
    void deliverParameterChanges (juce::AudioPluginInstance& instance, std::vector<float>& processorValues)
    {
        const auto& parameters = instance.getParameters();
        if (processorValues.size() == (size_t) parameters.size())
        {
            const auto* program = programParameterOf (instance);
            for (int index = 0; index < parameters.size(); ++index)
            {
                auto* parameter = parameters[index];
                if (parameter == nullptr || parameter == program)
                    continue;
                const auto value = parameter->getValue();
                if (std::isfinite (value) && value != processorValues[(size_t) index])
                    parameter->setValue (value);
            }
        }

        const auto channels = juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
        const auto samples = instance.getBlockSize() > 0 ? instance.getBlockSize() : fallbackBlockSize;
        juce::AudioBuffer<float> silence (channels, samples);
        silence.clear();
        juce::MidiBuffer midi;
        instance.processBlock (silence, midi);
        processorValues = parameterValuesOf (instance);
    }

    bool idMatches (juce::AudioProcessorParameter& parameter, const juce::String& lowerQuery)
    {
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
            if (withId->paramID.isNotEmpty() && withId->paramID.trim().toLowerCase() == lowerQuery)
                return true;

        // A hosted plug-in's parameter carries the id the plug-in itself gave it (a VST3
        // parameter's numeric id, for example).
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        {
            const auto ownId = hosted->getParameterID();
            if (ownId.isNotEmpty() && ownId.trim().toLowerCase() == lowerQuery)
                return true;
        }

        return false;
    }
} // namespace

HostedPlugin::HostedPlugin() { formatManager.addFormat (new juce::VST3PluginFormat()); }

HostedPlugin::~HostedPlugin() { releasePluginInstance (instance); }

std::unique_ptr<juce::AudioPluginInstance> HostedPlugin::prepareEditingInstance (const juce::MemoryBlock* state,
                                                                                 juce::String& error)
{
    juce::String frameworkError;
    auto created =
        formatManager.createPluginInstance (description, editingSampleRate, editingBlockSize, frameworkError);

    if (created == nullptr)
    {
        error = frameworkError.isNotEmpty() ? frameworkError : creationFailedError;
        return nullptr;
    }

    configureStereoBuses (*created);
    created->setNonRealtime (false);
    created->setRateAndBufferSizeDetails (editingSampleRate, editingBlockSize);
    created->prepareToPlay (editingSampleRate, editingBlockSize);

    // Every new VST3 instance is first set up by the framework for 44.1 kHz and 1024 samples, and
    // some plug-ins show their processing set-up as parameters of their own (DPF plug-ins: "Sample
    // Rate", "Buffer Size"). Such a plug-in tells its controller of the set-up above only while it
    // processes, and the framework reads a plug-in's parameter values again only when it is given a
    // state: one block of silence hands the set-up on, and the state given next (the one asked for,
    // else the instance's own) makes the parameters read the set-up the instance runs at. The state
    // goes in once the plug-in runs at this rate and block size, as a render instance's does: a
    // plug-in that rebuilds its processing for each state would otherwise do so once more for 44.1 kHz.
    {
        juce::AudioBuffer<float> silence (
            juce::jmax (2, created->getTotalNumInputChannels(), created->getTotalNumOutputChannels()),
            editingBlockSize);
        silence.clear();
        juce::MidiBuffer midi;
        created->processBlock (silence, midi);
    }

    juce::MemoryBlock ownState;
    if (state == nullptr || state->getSize() == 0)
    {
        created->getStateInformation (ownState);
        state = &ownState;
    }
    if (state->getSize() > 0)
        created->setStateInformation (state->getData(), (int) state->getSize());

    error = {};
    return created;
}

bool HostedPlugin::loadFromFile (const juce::File& bundle, juce::String& error)
{
    unload();
    keepModuleLoadedForTheLeakCheck (bundle.getFullPathName());

    juce::OwnedArray<juce::PluginDescription> typesFound;
    knownPlugins.scanAndAddDragAndDroppedFiles (formatManager, juce::StringArray (bundle.getFullPathName()),
                                                typesFound);

    if (typesFound.isEmpty() || typesFound.getFirst() == nullptr)
    {
        error = withBundlePath (noTypeFoundError, bundle.getFullPathName());
        return false;
    }

    return loadDescribed (*typesFound.getFirst(), error);
}

bool HostedPlugin::loadDescribed (const juce::PluginDescription& described, juce::String& error)
{
    unload();
    keepModuleLoadedForTheLeakCheck (described.fileOrIdentifier);
    description = described;

    auto created = prepareEditingInstance (nullptr, error);

    if (created == nullptr)
    {
        description = {};
        error = withBundlePath (error, described.fileOrIdentifier);
        return false;
    }

    instance = std::move (created);
    noteProcessorHoldsParameterValues();
    savedState.reset();
    loaded = true;
    refreshChangedParameters();
    error = {};
    return true;
}

bool HostedPlugin::loadFromFile (const juce::String& bundlePath, juce::String& error)
{
    if (! juce::File::isAbsolutePath (bundlePath.trim()))
    {
        unload();
        error = withBundlePath (noTypeFoundError, bundlePath.trim());
        return false;
    }

    return loadFromFile (juce::File (bundlePath.trim()), error);
}

void HostedPlugin::unload()
{
    releasePluginInstance (instance);

    description = {};
    savedState.reset();
    changedParameters.clear();
    parkedParameters.clear();
    processorValues.clear();
    loaded = false;
}

void HostedPlugin::setProcessingSetUp (double sampleRate, int blockSize)
{
    if (std::isfinite (sampleRate) && sampleRate > 0.0)
        editingSampleRate = sampleRate;
    if (blockSize > 0)
        editingBlockSize = blockSize;
}

void HostedPlugin::noteProcessorHoldsParameterValues()
{
    processorValues = instance != nullptr ? parameterValuesOf (*instance) : std::vector<float>();
}

bool HostedPlugin::ensureInstance (juce::String& error)
{
    if (! loaded)
    {
        error = noPluginLoadedError;
        return false;
    }

    if (instance != nullptr)
    {
        error = {};
        return true;
    }

    auto created = prepareEditingInstance (&savedState, error);

    if (created == nullptr)
        return false;

    instance = std::move (created);
    noteProcessorHoldsParameterValues();
    error = {};
    return true;
}

bool HostedPlugin::captureState (juce::MemoryBlock& stateOut, juce::String& error)
{
    stateOut.reset();

    if (! loaded)
    {
        error = noPluginLoadedError;
        return false;
    }

    if (instance != nullptr)
    {
        savedState.reset();
        refreshChangedParameters();
        deliverParameterChanges (*instance, processorValues);
        instance->getStateInformation (savedState);
    }

    stateOut = savedState;
    error = {};
    return true;
}

void HostedPlugin::park()
{
    if (! loaded || instance == nullptr)
        return;

    savedState.reset();
    refreshChangedParameters();
    deliverParameterChanges (*instance, processorValues);
    instance->getStateInformation (savedState);
    parkedParameters = getParameters();
    releasePluginInstance (instance);
}

void HostedPlugin::refreshChangedParameters()
{
    if (instance == nullptr)
        return;

    changedParameters.clear();
    const auto& parameters = instance->getParameters();

    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = parameters[index];
        if (parameter == nullptr)
            continue;

        const auto value = parameter->getValue();
        const auto difference = std::abs (value - parameter->getDefaultValue());

        // NaN differences fail this test and so count as changed.
        if (difference < changedThreshold)
            continue;

        ChangedParameter changed;
        changed.index = index;
        changed.id = parameterIdOf (*parameter, index);
        changed.name = parameter->getName (40).trim();
        changed.nameUnavailable = changed.name.isEmpty();
        if (changed.nameUnavailable)
            changed.name = parameterIdForIndex (index);
        changed.label = parameter->getLabel().trim();
        changed.displayValue = displayTextOf (*parameter, value);
        changed.valueText = changed.displayValue;
        changed.normalizedValue = value;
        changedParameters.push_back (std::move (changed));
    }
}

std::vector<ParameterInfo> HostedPlugin::getParameters() const
{
    std::vector<ParameterInfo> result;
    if (instance == nullptr)
        return result;

    const auto& parameters = instance->getParameters();
    result.reserve ((size_t) parameters.size());

    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* parameter = parameters[index];
        if (parameter == nullptr)
            continue;

        ParameterInfo info;
        info.index = index;
        info.id = parameterIdOf (*parameter, index);
        info.name = parameter->getName (80).trim();
        info.nameUnavailable = info.name.isEmpty();
        if (info.nameUnavailable)
            info.name = parameterIdForIndex (index);
        info.label = parameter->getLabel().trim();
        info.normalizedValue = parameter->getValue();
        info.defaultValue = parameter->getDefaultValue();
        info.displayValue = displayTextOf (*parameter, info.normalizedValue);
        info.valueText = info.displayValue;
        result.push_back (std::move (info));
    }

    return result;
}

std::vector<ParameterInfo> HostedPlugin::getRecordedParameters() const
{
    if (! loaded)
        return {};
    return instance != nullptr ? getParameters() : parkedParameters;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& query) const
{
    if (instance == nullptr)
        return nullptr;

    const auto q = query.trim();
    if (q.isEmpty())
        return nullptr;

    const auto& parameters = instance->getParameters();
    const auto count = parameters.size();

    // A plain index.
    const auto index = parseIndexText (q);
    if (index >= 0 && index < count)
        return parameters[index];

    const auto lowerQuery = q.toLowerCase();

    // The id this program writes for parameters without an id of their own ("param_12"),
    // so that a report or project read back sets the same parameter.
    if (lowerQuery.startsWith ("param_"))
    {
        const auto idIndex = parseIndexText (lowerQuery.substring (6));
        if (idIndex >= 0 && idIndex < count)
            return parameters[idIndex];
    }

    for (auto* parameter : parameters)
    {
        if (parameter == nullptr)
            continue;

        if (parameter->getName (120).trim().toLowerCase() == lowerQuery || idMatches (*parameter, lowerQuery))
            return parameter;
    }

    return nullptr;
}

juce::AudioProcessorParameter* HostedPlugin::findParameterById (const juce::String& id) const
{
    if (instance == nullptr)
        return nullptr;

    const auto lowerId = id.trim().toLowerCase();
    if (lowerId.isEmpty())
        return nullptr;

    for (auto* parameter : instance->getParameters())
        if (parameter != nullptr && idMatches (*parameter, lowerId))
            return parameter;

    return nullptr;
}

bool HostedPlugin::setParameter (const juce::String& query, float normalisedValue, juce::String& error)
{
    return setFoundParameter (findParameter (query), query, normalisedValue, error);
}

bool HostedPlugin::setParameterById (const juce::String& id, float normalisedValue, juce::String& error)
{
    auto* parameter = findParameterById (id);
    return setFoundParameter (parameter != nullptr ? parameter : findParameter (id), id, normalisedValue, error);
}

bool HostedPlugin::setFoundParameter (juce::AudioProcessorParameter* parameter, const juce::String& query,
                                      float normalisedValue, juce::String& error)
{
    if (instance == nullptr)
    {
        error = "No editable plugin instance.";
        return false;
    }

    if (parameter == nullptr)
    {
        error = "Plugin parameter not found: " + query;
        return false;
    }

    if (! std::isfinite (normalisedValue))
    {
        error = "Plugin parameter value is not a number: " + query;
        return false;
    }

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalisedValue));
    parameter->endChangeGesture();
    refreshChangedParameters();
    error = {};
    return true;
}

juce::PluginDescription HostedPlugin::getDescription() const
{
    return loaded ? description : juce::PluginDescription();
}

juce::String HostedPlugin::getDisplayName() const
{
    if (! loaded)
        return "No plugin loaded";
    return description.name + " (" + description.pluginFormatName + ")";
}

namespace
{
    // The plug-in's objects are made by its own module, which is not built with this program's instrumentation: the
    // type information of their interfaces is the module's, not ours, so an instrumented build's check of an object's
    // dynamic type (UBSan's vptr check) fails on every call into them although the call is sound. These calls, and only
    // they, are exempt from that one check.
#if defined(__GNUC__) || defined(__clang__)
#define VELDRANIX_CALLS_INTO_PLUGIN_OBJECTS __attribute__ ((no_sanitize ("vptr")))
#else
#define VELDRANIX_CALLS_INTO_PLUGIN_OBJECTS
#endif

    /** The instance's VST3 component, null for an instance of another format. */
    struct ComponentOf final : juce::ExtensionsVisitor
    {
        VELDRANIX_CALLS_INTO_PLUGIN_OBJECTS void visitVST3Client (const VST3Client& client) override
        {
            component = client.getIComponentPtr();
        }
        Steinberg::FUnknown* component = nullptr;
    };

    VELDRANIX_CALLS_INTO_PLUGIN_OBJECTS void addReference (Steinberg::FUnknown* object) { object->addRef(); }

    VELDRANIX_CALLS_INTO_PLUGIN_OBJECTS void releaseReference (Steinberg::FUnknown* object) { object->release(); }

#undef VELDRANIX_CALLS_INTO_PLUGIN_OBJECTS
} // namespace

void releasePluginInstance (std::unique_ptr<juce::AudioPluginInstance>& instance)
{
    if (instance == nullptr)
        return;

    // The framework's VST3 clean-up lets go of the component before the audio-processor and
    // controller interfaces it took from it, which a plug-in sees as its component being deleted
    // while still in use (DPF plug-ins say so on standard error). One reference of our own to the
    // component, given up last, makes the component's release the final step.
    ComponentOf visitor;
    instance->getExtensions (visitor);
    auto* component = visitor.component;
    if (component != nullptr)
        addReference (component);

    instance->releaseResources(); // processing off, deactivate
    instance.reset();             // disconnect, terminate, release the interfaces

    if (component != nullptr)
        releaseReference (component);
}

bool isVst3Bundle (const juce::File& file) { return file.getFileExtension().toLowerCase() == ".vst3"; }

bool checkVst3BundlePath (const juce::File& bundle, const juce::String& pathText, juce::String& error)
{
    if (bundle.getFullPathName().isEmpty() || ! isVst3Bundle (bundle))
    {
        error = "Plug-in path is not a .vst3 bundle: " + pathText;
        return false;
    }

    error = {};
    return true;
}

juce::File defaultVst3Folder()
{
    const auto folder = platform::SpecialFolders::defaultVst3Folder();
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        return folder;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void configureStereoBuses (juce::AudioPluginInstance& instance)
{
    const auto current = instance.getBusesLayout();

    auto allStereo = current;
    for (int i = 0; i < allStereo.inputBuses.size(); ++i)
        allStereo.inputBuses.getReference (i) =
            i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    for (int i = 0; i < allStereo.outputBuses.size(); ++i)
        allStereo.outputBuses.getReference (i) =
            i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

    auto mainStereo = current;
    if (! mainStereo.inputBuses.isEmpty())
        mainStereo.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! mainStereo.outputBuses.isEmpty())
        mainStereo.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();

    if (instance.checkBusesLayoutSupported (allStereo))
        instance.setBusesLayout (allStereo);
    else if (instance.checkBusesLayoutSupported (mainStereo))
        instance.setBusesLayout (mainStereo);
}

juce::String parameterIdForIndex (int index) { return "param_" + juce::String (index); }

OfflineRenderResult HostedPlugin::renderOffline (const Asset& dry, const juce::MemoryBlock* state,
                                                 double fallbackTailSeconds)
{
    OfflineRenderResult result;

    if (! loaded)
    {
        result.error = noPluginLoadedError;
        return result;
    }

    if (! isRenderableDryAudio (dry))
    {
        result.error = noDryAudioError;
        return result;
    }

    // Meant for the message thread; from any other thread the instance's life is handed to
    // the message thread as renderPluginOffline does, so that no instance is made or deleted here.
    if (! isOnMessageThread())
        return renderPluginOffline (description, dry, state, fallbackTailSeconds);

    juce::String error;
    auto renderInstance =
        prepareRenderInstance (formatManager, description, dry.sampleRate, offlineRenderBlockSize, state, error);

    if (renderInstance == nullptr)
    {
        result.error = error.isNotEmpty() ? error : creationFailedError;
        return result;
    }

    // A plug-in with a mono main output renders each channel through an instance of its own.
    std::unique_ptr<juce::AudioPluginInstance> rightInstance;
    if (renderChannelModeFor (*renderInstance) == RenderChannelMode::dualMono)
    {
        rightInstance =
            prepareRenderInstance (formatManager, description, dry.sampleRate, offlineRenderBlockSize, state, error);
        if (rightInstance == nullptr)
        {
            releasePluginInstance (renderInstance);
            result.error = error.isNotEmpty() ? error : creationFailedError;
            return result;
        }
    }

    processOffline (*renderInstance, description, dry, result, offlineRenderBlockSize, fallbackTailSeconds, nullptr,
                    rightInstance.get());
    releasePluginInstance (renderInstance);
    releasePluginInstance (rightInstance);

    result.asset.analyse();
    return result;
}

} // namespace veldranix::audio_doctor

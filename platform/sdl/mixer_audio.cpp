#include "platform/sdl/mixer_audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "platform/assets.h"
#include "platform/log.h"

namespace kick {

namespace {

constexpr int kChannels = 32;
constexpr int kMaxChannels = 128;

int MixVolume(float v) { return std::clamp(static_cast<int>(std::lround(v * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME); }

}  // namespace

MixerAudio::MixerAudio(const AssetStore& assets, Log& log) : assets_(assets), log_(log) {
  const int n = Mix_AllocateChannels(kChannels);
  channelOwner_.assign(static_cast<std::size_t>(std::max(n, 0)), -1);
}

MixerAudio::~MixerAudio() {
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  for (auto& [k, c] : chunks_) Mix_FreeChunk(c);
  for (auto& [k, m] : music_) Mix_FreeMusic(m);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::LoadFailed(const std::string& clip, const char* why) {
  if (failed_.insert(clip).second)
    log_.Line("Cannot load sound \"" + clip + "\": " + (why && *why ? why : "unknown error"));
}

template <class T, class Load>
T* MixerAudio::Cached(std::map<std::string, T*>& cache, const std::string& clip, Load load) {
  if (auto it = cache.find(clip); it != cache.end()) return it->second;
  if (failed_.count(clip)) return nullptr;
  auto file = assets_.Resolve(clip);
  if (!file) {
    LoadFailed(clip, "not a path inside the assets");
    return nullptr;
  }
  ReadFailure failure;
  SDL_RWops* rw = OpenRegularFile(*file, limits::kMaxAssetBytes, &failure);
  T* item = rw ? load(rw) : nullptr;
  if (!item) {
    LoadFailed(clip, rw ? Mix_GetError() : failure.why.c_str());
    return nullptr;
  }
  cache[clip] = item;
  return item;
}

Mix_Chunk* MixerAudio::Chunk(const std::string& clip) {
  return Cached(chunks_, clip, [](SDL_RWops* rw) { return Mix_LoadWAV_RW(rw, 1); });
}

Mix_Music* MixerAudio::Music(const std::string& clip) {
  // The stream reads from the file while it plays; SDL_mixer closes it with the music.
  return Cached(music_, clip, [](SDL_RWops* rw) { return Mix_LoadMUS_RW(rw, 1); });
}

void MixerAudio::Apply(const Voice& v) const {
  const int vol = MixVolume(v.volume * master_);
  if (v.channel < 0) Mix_VolumeMusic(vol);
  else Mix_Volume(v.channel, vol);
}

void MixerAudio::Forget(int channel) {
  if (channel < 0 || channel >= static_cast<int>(channelOwner_.size())) return;
  const VoiceId old = channelOwner_[static_cast<std::size_t>(channel)];
  if (old >= 0) voices_.erase(old);
  channelOwner_[static_cast<std::size_t>(channel)] = -1;
}

VoiceId MixerAudio::Play(const std::string& clip, float volume, bool loop, bool music) {
  volume = std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f);
  if (music) {
    Mix_Music* m = Music(clip);
    if (!m) return -1;
    if (musicVoice_ >= 0) voices_.erase(musicVoice_);
    musicVoice_ = -1;
    const Voice v{-1, volume};
    Apply(v);
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
      LoadFailed(clip, Mix_GetError());
      return -1;
    }
    if (paused_) Mix_PauseMusic();
    const VoiceId id = next_++;
    voices_[id] = v;
    musicVoice_ = id;
    return id;
  }
  Mix_Chunk* c = Chunk(clip);
  if (!c) return -1;
  int ch = Mix_GroupAvailable(-1);
  if (ch < 0 && static_cast<int>(channelOwner_.size()) < kMaxChannels) {
    // Every channel busy: a crowded moment, not a reason to drop the sound.
    const int n = Mix_AllocateChannels(std::max(1, static_cast<int>(channelOwner_.size()) * 2));
    channelOwner_.resize(static_cast<std::size_t>(std::max(n, 0)), -1);
    ch = Mix_GroupAvailable(-1);
  }
  if (ch < 0 || ch >= static_cast<int>(channelOwner_.size())) return -1;
  Forget(ch);
  const Voice v{ch, volume};
  // The volume goes on before the sound starts, so no loud first samples slip out.
  Apply(v);
  if (Mix_PlayChannel(ch, c, loop ? -1 : 0) != ch) return -1;
  if (paused_) Mix_Pause(ch);
  const VoiceId id = next_++;
  voices_[id] = v;
  channelOwner_[static_cast<std::size_t>(ch)] = id;
  return id;
}

void MixerAudio::Stop(VoiceId voice) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  if (it->second.channel < 0) {
    if (musicVoice_ == voice) {
      Mix_HaltMusic();
      musicVoice_ = -1;
    }
  } else {
    const int ch = it->second.channel;
    if (channelOwner_[static_cast<std::size_t>(ch)] == voice) {
      Mix_HaltChannel(ch);
      channelOwner_[static_cast<std::size_t>(ch)] = -1;
    }
  }
  voices_.erase(it);
}

bool MixerAudio::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return false;
  if (it->second.channel < 0) return musicVoice_ == voice && Mix_PlayingMusic() != 0;
  const int ch = it->second.channel;
  return channelOwner_[static_cast<std::size_t>(ch)] == voice && Mix_Playing(ch) != 0;
}

int MixerAudio::channelOf(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() || !IsPlaying(voice) ? -1 : it->second.channel;
}

void MixerAudio::SetVoiceVolume(VoiceId voice, float volume) {
  auto it = voices_.find(voice);
  if (it == voices_.end()) return;
  it->second.volume = std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f);
  if (IsPlaying(voice)) Apply(it->second);
}

void MixerAudio::SetMasterVolume(float volume) {
  master_ = std::isnan(volume) ? 0 : std::clamp(volume, 0.0f, 1.0f);
  for (const auto& [id, v] : voices_)
    if (IsPlaying(id)) Apply(v);
}

void MixerAudio::Pause() {
  paused_ = true;
  // SDL_mixer marks a held channel with the tick of the pause, and tick 0
  // reads as not held: in SDL's first millisecond a pause would do nothing.
  while (SDL_GetTicks64() == 0) SDL_Delay(1);
  Mix_Pause(-1);
  Mix_PauseMusic();
}

void MixerAudio::Resume() {
  paused_ = false;
  Mix_Resume(-1);
  Mix_ResumeMusic();
}

namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

/// ALSA writes every step of a failed search for a sound card to standard
/// error (eight lines on a machine without one) before SDL gets to say that
/// there is none. SDL loads the same libasound, so a quiet error handler set
/// here applies to it; the one line the game logs says why there is no sound.
void QuietenAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;  // no ALSA, so nothing to quieten; the library stays loaded otherwise
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
}
#else
void QuietenAlsa() {}
#endif

/// Opens SDL's audio and the mixer's device; the reason when there is none,
/// else empty; `started` says SDL's audio was started here and is to be
/// stopped again when there is no device. Touches nothing of the game's, so
/// it may run on any thread.
std::string OpenDevice(bool headless, bool* started) {
  *started = false;
  if (headless) return "headless run";
  QuietenAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
  *started = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  if (!driver || std::strcmp(driver, "dummy") == 0) return "the dummy audio driver is selected";
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::string why = Mix_GetError();
    return why.empty() ? "the device did not open" : why;
  }
  return {};
}

}  // namespace

namespace {
std::atomic<bool> leftToExit{false};
}  // namespace

bool SdlAudioLeftToExit() { return leftToExit.load(); }

AudioOpening::AudioOpening(bool headless, bool stopLeftToExit) : why_(promise_.get_future()) {
  auto open = [this, headless, stopLeftToExit] {
    bool started = false;
    std::string why = OpenDevice(headless, &started);
    const bool failed = !why.empty();
    promise_.set_value(std::move(why));
    // The slow part of a failure comes after the answer.
    if (failed && started) {
      if (stopLeftToExit) leftToExit = true;
      else SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  };
#if defined(__EMSCRIPTEN__)
  open();
#else
  if (headless) {
    open();
  } else {
    // SDL learns the CPU's features on first use, in a cache that two threads
    // filling at once can leave wrong (SSE2 missing, or a SIMD alignment that
    // does not match the features): the device's thread and the window's
    // first surfaces would be the first two. Filled here, before the thread.
    SDL_HasSSE2();
    thread_ = std::thread([open] {
      open();
      // SDL keeps per-thread data (its error text) for threads it did not
      // start; only this frees it.
      SDL_TLSCleanup();
    });
  }
#endif
}

AudioOpening::~AudioOpening() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<AudioDevice> AudioOpening::Take(const AssetStore& assets, Log& log) {
  if (taken_) return std::make_unique<SilentAudio>();
  taken_ = true;
  const std::string why = why_.get();
  if (!why.empty()) {
    log.Line("No audio device: " + why + "; running silently");
    return std::make_unique<SilentAudio>();
  }
  return std::make_unique<MixerAudio>(assets, log);
}

std::unique_ptr<AudioDevice> OpenAudio(const AssetStore& assets, Log& log, bool headless) {
  return AudioOpening(headless).Take(assets, log);
}

}  // namespace kick

#pragma once
// A simple particle emitter (dust at the pen tip, sparkles): particles leave
// the object's position in a cone around `direction`, fall with gravity, and
// fade and shrink from start to end values over their life. Drawn as small
// discs, or as textured squares when the material has a texture. The
// simulation runs on game time and is deterministic (seeded).
#include <cstdint>
#include <vector>

#include "platform/Renderer.h"

namespace ib {

class ParticleSystem : public Renderer {
 public:
  bool playOnAwake = true;
  bool loop = true;
  /// Seconds an emission cycle lasts; without `loop` emission stops after it.
  float duration = 5;
  /// Particles a second while playing.
  float rate = 10;
  /// Particles emitted at once when play starts.
  int burst = 0;
  int maxParticles = 1000;
  float lifetime = 1;                      // seconds
  float speed = 1;                         // world units a second
  float speedRandom = 0;                   // +/- range added to speed
  Vector2 direction{0, 1};                 // centre of the emission cone
  float spread = 30;                       // full cone angle, degrees (360: every way)
  float startSize = 0.1f, endSize = 0.1f;  // world units (diameter)
  Color startColor = Color::white(), endColor{1, 1, 1, 0};
  /// Multiple of the world's gravity (9.81 down) acting on the particles.
  float gravityModifier = 0;
  int seed = 1;

  void Play();
  /// Stops emitting; particles already out live on unless `clear`.
  void Stop(bool clear = false);
  void Clear();
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return playing_ && emitting_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  /// Advances the simulation by `dt` seconds (Update does this with the frame's delta).
  void Simulate(float dt);

  void Awake() override;
  void Update() override;
  void Render(RenderSink& sink) override;
  Rect bounds() const override;

 private:
  struct Particle {
    Vector2 position, velocity;
    float age = 0, life = 1;
  };
  float NextRandom();
  void Emit(int n);
  std::vector<Particle> particles_;
  bool playing_ = false, emitting_ = false;
  float time_ = 0, emitDebt_ = 0;
  uint32_t rng_ = 1;
  std::vector<RenderVertex> vscratch_;
  std::vector<int> iscratch_;
};

}  // namespace ib

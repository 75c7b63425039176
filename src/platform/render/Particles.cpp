/*
 * Simulates and draws a pool of short-lived 2D particles. Awake seeds the generator and may call
 * Play, which resets the emission clock and fires the burst; Update then runs Simulate, which
 * ages, moves and removes particles before it emits new ones. Particles already out do not follow
 * the transform in x and y, but take their depth from it at draw time. Render builds one mesh from
 * the pool and submits it once per material.
 */
#include "platform/Particles.h"

#include <algorithm>
#include <cmath>

#include "RenderFields.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Material.h"
#include "platform/Sprite.h"

namespace ib {

float ParticleSystem::NextRandom() {
  // xorshift32: the same seed gives the same dust in every run.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The low 24 bits over 2^24 fit a float exactly, so the result is in [0, 1) and never rounds up
  // to 1.
  return static_cast<float>(rng_ & 0xFFFFFF) / 16777216.0f;
}

void ParticleSystem::Awake() {
  // Xorshift can never leave a zero state, so seed 0 becomes 1 and gives the same run as seed 1.
  rng_ = seed ? static_cast<uint32_t>(seed) : 1u;
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  if (playing_) return;
  playing_ = emitting_ = true;
  time_ = 0;
  emitDebt_ = 0;
  Emit(burst);
}

void ParticleSystem::Stop(bool clear) {
  playing_ = emitting_ = false;
  if (clear) Clear();
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int n) {
  Vector3 origin = transform()->position();
  float base = std::atan2(direction.y, direction.x);
  // atan2(0, 0) would give 0, pointing right; a zero direction means up instead.
  if (direction.x == 0 && direction.y == 0) base = kPi / 2;
  float spreadRad = std::clamp(spread, 0.0f, 360.0f) * kDeg2Rad;
  // Particles over the cap are dropped, not owed to a later step; a negative cap counts as 0.
  for (int i = 0; i < n && static_cast<int>(particles_.size()) < std::max(maxParticles, 0); ++i) {
    // spread is the full angle: 90 around an upward direction gives 45 to 135 degrees. The angle
    // is drawn before the speed, and swapping the two changes the pattern a seed gives.
    float a = base + (NextRandom() - 0.5f) * spreadRad;
    float s = speed + (NextRandom() * 2 - 1) * speedRandom;
    Particle p;
    p.position = {origin.x, origin.y};
    p.velocity = {std::cos(a) * s, std::sin(a) * s};
    // Kept above zero because Render divides age by life.
    p.life = lifetime > 0 ? lifetime : 0.0001f;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written this way round so that a NaN step is rejected too.
  if (!(dt > 0)) return;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity.y -= 9.81f * gravityModifier * dt;
    p.position += p.velocity * dt;
  }
  // Expired particles go first, which frees room under maxParticles for this step's emission.
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles_.end());
  if (!isEmitting()) return;
  time_ += dt;
  emitDebt_ += std::max(rate, 0.0f) * dt;
  // Whole particles are emitted and the fraction carries over: at rate 10 and dt 0.016 the debt
  // grows by 0.16, so the seventh step reaches 1.12, emits one and keeps 0.12.
  int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  Emit(n);
  if (!loop && time_ >= duration) emitting_ = false;
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

void ParticleSystem::Render(RenderSink& sink) {
  if (particles_.empty()) return;
  auto mats = materialsToDraw();
  const Material* first = mats.front();
  const bool textured = first && first->mainTexture;
  const int sides = 8;
  float z = transform()->position().z;
  vscratch_.clear();
  iscratch_.clear();
  for (const Particle& p : particles_) {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    float r = 0.5f * Mathf::LerpUnclamped(startSize, endSize, t);
    Color c = Color::Lerp(startColor, endColor, t);
    if (r <= 0 || c.a <= 0) continue;
    // Taken from the buffer size, not the particle number, because skipped particles add no
    // vertices.
    int base = static_cast<int>(vscratch_.size());
    if (textured) {
      vscratch_.push_back({{p.position.x - r, p.position.y - r, z}, {0, 0}, c});
      vscratch_.push_back({{p.position.x + r, p.position.y - r, z}, {1, 0}, c});
      vscratch_.push_back({{p.position.x + r, p.position.y + r, z}, {1, 1}, c});
      vscratch_.push_back({{p.position.x - r, p.position.y + r, z}, {0, 1}, c});
      iscratch_.insert(iscratch_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    } else {
      vscratch_.push_back({{p.position.x, p.position.y, z}, {}, c});
      for (int k = 0; k < sides; ++k) {
        float a = 2 * kPi * static_cast<float>(k) / sides;
        vscratch_.push_back({{p.position.x + std::cos(a) * r, p.position.y + std::sin(a) * r, z}, {}, c});
        // The modulo closes the fan: at k = 7 the last corner is base + 1 again.
        iscratch_.insert(iscratch_.end(), {base, base + 1 + k, base + 1 + (k + 1) % sides});
      }
    }
  }
  if (iscratch_.empty()) return;
  RenderPass pass;
  pass.vertices = vscratch_.data();
  pass.vertexCount = static_cast<int>(vscratch_.size());
  pass.indices = iscratch_.data();
  pass.indexCount = static_cast<int>(iscratch_.size());
  for (const Material* m : mats) {
    pass.material = m;
    sink.Draw(pass);
  }
}

Rect ParticleSystem::bounds() const {
  if (particles_.empty()) return {};
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  // Uses the larger of the two sizes, so the box holds a particle at any age: sizes 1 and 3 give a
  // radius of 1.5.
  float r = 0.5f * std::max(std::fabs(startSize), std::fabs(endSize));
  for (const Particle& p : particles_) {
    x0 = std::min(x0, p.position.x - r), y0 = std::min(y0, p.position.y - r);
    x1 = std::max(x1, p.position.x + r), y1 = std::max(y1, p.position.y + r);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

static RegisterComponent<ParticleSystem> kParticleReg("ParticleSystem", [](auto& f) {
  render::RendererFields(f);
  f.Field("playOnAwake", &ParticleSystem::playOnAwake);
  f.Field("loop", &ParticleSystem::loop);
  f.Field("duration", &ParticleSystem::duration);
  f.Field("rate", &ParticleSystem::rate);
  f.Field("burst", &ParticleSystem::burst);
  f.Field("maxParticles", &ParticleSystem::maxParticles);
  f.Field("lifetime", &ParticleSystem::lifetime);
  f.Field("speed", &ParticleSystem::speed);
  f.Field("speedRandom", &ParticleSystem::speedRandom);
  f.Field("direction", &ParticleSystem::direction);
  f.Field("spread", &ParticleSystem::spread);
  f.Field("startSize", &ParticleSystem::startSize);
  f.Field("endSize", &ParticleSystem::endSize);
  f.Field("startColor", &ParticleSystem::startColor);
  f.Field("endColor", &ParticleSystem::endColor);
  f.Field("gravityModifier", &ParticleSystem::gravityModifier);
  f.Field("seed", &ParticleSystem::seed);
  f.Method("Play", &ParticleSystem::Play);
});

}  // namespace ib

/*
 * Films a model as an animated WebP: it rises layer by layer, then turns once before a fixed
 * camera. The constructor checks the model and picks the file names; the caller then repeats
 * step(), which draws frames on the calling thread and posts them to a work queue for encoding.
 * The last job writes a temporary file and renames it. Caller and jobs share only the Encoder,
 * whose mutex settles the outcome. collect() turns that outcome into the movie's state, so step()
 * must go on being called after the last frame until the state leaves Running.
 */
#include "game/coloring/TurntableMovie.hpp"

#include "game/coloring/ColoringLight.hpp"

#include "engine/core/Clock.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/Transform.hpp"
#include "engine/platform/Paths.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/Material.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderTexture.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/ShaderRegistry.hpp"
#include "engine/render/VoxelLook.hpp"
#include "engine/render/VoxelMesh.hpp"
#include "game/model/ModelBox.hpp"
#include "game/model/PixelBuilderModel.hpp"
#include "game/model/Shape.hpp"

#include <fmt/format.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

namespace vb {

namespace fs = std::filesystem;

namespace {

// A narrow lens, as the colouring view has, so the cubes keep their shape.
constexpr float kFieldOfView = 20.f;
// Room around the model's bounding sphere.
constexpr float kMargin = 1.08f;
// The tilt the camera looks down with: the model's own, kept where its top
// still shows and its sides are not lost.
constexpr float kMinTilt = 12.f, kMaxTilt = 50.f;

std::optional<TurntableMovie::Model> finished(const Shape& shape, std::string& error) {
    if (!shape.Finished()) {
        error = "this model is not finished yet";
        return std::nullopt;
    }
    return TurntableMovie::of(shape);
}

} // namespace

// --- The models ---

TurntableMovie::Model TurntableMovie::of(const Shape& shape) {
    Model m;
    m.recordId = shape.ShapeID;
    m.name = shape.Name.empty() ? "model " + shape.ShapeID : shape.Name;
    m.points = shape.Points; // shares the cells: nothing is copied
    // Size.y may disagree with the grid, so it is held to the rows that exist; a negative one
    // becomes 0, which the constructor refuses.
    m.layers = std::clamp(shape.Size.y, 0, shape.Points.sizeY());
    m.palette = shape.Palette;
    if (shape.cameraData) m.view = *shape.cameraData;
    // One of the play backgrounds, the same one for a model each time.
    const auto& backgrounds = PixelBuilderModel::BgColors;
    if (!backgrounds.empty())
        m.background = backgrounds[std::hash<std::string>{}(shape.ShapeID) % backgrounds.size()];
    return m;
}

std::optional<TurntableMovie::Model> TurntableMovie::storyMode(int modeId, std::string& error) {
    if (modeId < 0 || !PixelBuilderModel::checkStoryDic(modeId)) {
        error = fmt::format("there is no story model {}", modeId);
        return std::nullopt;
    }
    // Entries lie one further on: modeId 0 reads entry 1.
    return finished(PixelBuilderModel::allShapes_story.at(modeId + 1), error);
}

std::optional<TurntableMovie::Model> TurntableMovie::topicModel(const std::string& topicId, int index,
                                                                std::string& error) {
    if (topicId.empty() || !PixelBuilderModel::checkDic(topicId)) {
        error = fmt::format("there is no topic \"{}\"", topicId);
        return std::nullopt;
    }
    const std::vector<Shape>& models = PixelBuilderModel::AllShapes_topic.at(topicId);
    if (index < 0 || static_cast<std::size_t>(index) >= models.size()) {
        error = fmt::format("topic {} has no model {}", topicId, index);
        return std::nullopt;
    }
    return finished(models[static_cast<std::size_t>(index)], error);
}

const char* TurntableMovie::stateName(State s) {
    switch (s) {
    case State::Running:
        return "running";
    case State::Done:
        return "done";
    case State::Failed:
        return "failed";
    case State::Cancelled:
        return "cancelled";
    }
    return "?";
}

// Keeps ASCII letters and digits and puts one dash for each run of anything else between them:
// "Red  Fox!" gives "Red-Fox". A name with no such character gives "model".
std::string TurntableMovie::fileStem(const std::string& name) {
    std::string out;
    bool gap = false;
    for (const char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80 && std::isalnum(c)) {
            if (gap && !out.empty()) out += '-';
            gap = false;
            // The dash is added before the length is tested, so a cut can leave one at the end;
            // the loop below strips it.
            if (out.size() >= 40) break;
            out += ch;
        } else {
            gap = true;
        }
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out.empty() ? "model" : out;
}

// --- The stage: a scene of its own with a camera, the light and the model ---

struct TurntableMovie::Stage {
    // The scene owns the objects; the three pointers only refer into it and are valid as long as
    // it is.
    Scene scene;
    Camera* camera = nullptr;
    Transform* light = nullptr;
    MeshRenderer* model = nullptr;
    glm::vec3 middle{0.f};
    float distance = 1.f;
};

// --- What the encoder's thread owns ---

struct TurntableMovie::Encoder {
    // Held by shared_ptr in the movie and in each posted job, so a job finds it alive whatever
    // becomes of the movie.
    Encoder(int side, AnimatedWebp::Options options) : writer(side, side, options) {}
    AnimatedWebp::Writer writer;
    std::atomic<int> encoded{0};
    std::atomic<bool> cancelled{false};
    std::mutex mutex; // the outcome, and the rename against a cancel
    bool over = false;
    bool ok = false;
    std::string error;

    void fail(std::string why) {
        std::lock_guard lock(mutex);
        if (over) return;
        over = true;
        error = std::move(why);
    }
    // True after a cancel and also after a failed frame, so the jobs queued behind it do nothing.
    bool stopped() {
        if (cancelled) return true;
        std::lock_guard lock(mutex);
        return over;
    }
};

// --- The movie ---

TurntableMovie::TurntableMovie(Model model, Options options)
    : model_(std::move(model)), options_(std::move(options)) {
    options_.frames = std::max(2, options_.frames);
    options_.side = std::clamp(options_.side, 16, 2048);
    options_.framesPerStep = std::max(1, options_.framesPerStep);
    options_.supersample = std::clamp(options_.supersample, 1, 4);
    // The rise has one frame per layer, but at most a third of the movie: of 90 frames, 12 layers
    // take 12 and 50 layers take 30. As there are at least 2 frames, one is always left for the
    // turn and turnDegrees() does not divide by zero.
    riseFrames_ = std::clamp(model_.layers, 1, std::max(1, options_.frames / 3));
    if (model_.layers <= 0 || model_.points.empty() || model_.points.countFilled() == 0) {
        fail(fmt::format("{} has no voxel to film", model_.name));
        return;
    }
    const fs::path folder = options_.folder.empty() ? Paths::current().picturesFolder() : options_.folder;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) {
        fail(fmt::format("cannot make the pictures folder {}: {}", folder.string(),
                         ec ? ec.message() : "a file has its name"));
        return;
    }
    // The first number whose movie (or one being made) is not there yet.
    const std::string stem = fileStem(model_.name);
    for (int n = 1;; ++n) {
        const std::string name = fmt::format("{}-{}.webp", stem, n);
        file_ = folder / name;
        // With fox-1.webp and .fox-2.webp.part in the folder, the movie becomes fox-3.webp. The
        // part file lies beside the final one so that the rename stays within one folder.
        temp_ = folder / ("." + name + ".part");
        if (!fs::exists(file_, ec) && !fs::exists(temp_, ec)) break;
        if (n == 100000) {
            fail(fmt::format("{} holds too many movies of {}", folder.string(), model_.name));
            return;
        }
    }
    // Made last, so a refused movie has neither; that is why the other methods test these
    // pointers.
    encoder_ = std::make_shared<Encoder>(options_.side, options_.encoding);
    queue_ = std::make_unique<WorkQueue>("movie encoder");
}

TurntableMovie::TurntableMovie(Model model) : TurntableMovie(std::move(model), Options{}) {}

TurntableMovie::~TurntableMovie() {
    cancel();
    // cancel() leaves early when the movie is no longer running or its file is already renamed, so
    // the queue is stopped here as well. After a real cancel this is a second stop(), which the
    // queue must bear.
    if (queue_) queue_->stop();
}

void TurntableMovie::fail(std::string error) {
    error_ = std::move(error);
    state_ = State::Failed;
    Log::error("the movie of {} is not made: {}", model_.name, error_);
    // The flag goes up before stop(), so that queued frames are skipped, and the part file is
    // removed after it, so that no job is still writing it.
    if (encoder_) encoder_->cancelled = true;
    if (queue_) queue_->stop();
    std::error_code ec;
    if (!temp_.empty()) fs::remove(temp_, ec);
}

bool TurntableMovie::cancel() {
    if (state_ != State::Running) return false;
    if (encoder_) {
        {
            // The last job holds this mutex while it looks at the flag and renames. Either it sees
            // the cancel and drops its file, or the rename has won and this returns false.
            std::lock_guard lock(encoder_->mutex);
            if (encoder_->over && encoder_->ok) return false; // renamed already: collect() says Done
            encoder_->cancelled = true;
        }
        // The jobs still queued see the cancel and return at once; the one
        // running ends its frame (or removes the file it was writing).
        queue_->stop();
    }
    std::error_code ec;
    if (!temp_.empty()) fs::remove(temp_, ec);
    state_ = State::Cancelled;
    Log::info("the movie of {} is cancelled", model_.name);
    return true;
}

float TurntableMovie::progress() const {
    if (state_ == State::Done) return 1.f;
    // Each frame counts twice, once drawn and once encoded: with 90 frames all drawn and 45
    // encoded, 0.99 * 135 / 180 is about 0.74.
    const int encoded = encoder_ ? encoder_->encoded.load() : 0;
    // The assembly and the write take the last hundredth.
    return 0.99f * static_cast<float>(rendered_ + encoded) / static_cast<float>(2 * options_.frames);
}

int TurntableMovie::layersShown(int index) const {
    if (index >= riseFrames_) return model_.layers;
    // Rounded up, so the last rise frame reaches the full height: 50 layers over 30 frames show 2
    // at index 0 and 50 at index 29.
    return std::max(
        1, static_cast<int>(std::ceil(static_cast<double>(index + 1) * model_.layers / riseFrames_)));
}

float TurntableMovie::turnDegrees(int index) const {
    if (index < riseFrames_) return 0.f;
    const int turnFrames = options_.frames - riseFrames_;
    // The + 1 is there because the last rise frame has already shown 0 degrees. With 78 turn
    // frames the first stands at about 4.6 degrees and the last at 360, the starting pose again.
    return 360.f * static_cast<float>(index - riseFrames_ + 1) / static_cast<float>(turnFrames);
}

int TurntableMovie::frameMs(int index) const {
    if (index == options_.frames - 1) return kLastFrameMs;
    return index < riseFrames_ ? kRiseFrameMs : kTurnFrameMs;
}

// Returns side × side RGBA pixels, or an empty vector with the reason in error_. Target and stage
// are built on the first call and reused; the picture is drawn supersample times larger and
// averaged down.
std::vector<std::uint8_t> TurntableMovie::renderFrame(Renderer& renderer, int index) {
    const int ss = options_.supersample, side = options_.side, big = side * ss;
    if (!target_) {
        std::string error;
        target_ = RenderTexture::create(big, big, error);
        if (!target_) {
            error_ = error;
            return {};
        }
    }
    if (!stage_) {
        stage_ = std::make_unique<Stage>();
        Scene& s = stage_->scene;
        stage_->camera = s.createObject("camera")->addComponent<Camera>();
        stage_->camera->fieldOfView = kFieldOfView;
        GameObject* sun = s.createObject("light");
        sun->addComponent<Light>()->intensity = ColoringLight::intensity();
        stage_->light = sun->transform();
        stage_->model = s.createObject("model")->addComponent<MeshRenderer>();
        stage_->model->sharedMaterial = std::make_shared<Material>(ShaderRegistry::kStoryDiffuse);
        // VoxelMesh puts the origin at the middle of the box's bottom face.
        const glm::vec3 size(model_.points.sizeX(), model_.layers, model_.points.sizeZ());
        stage_->middle = {0.f, size.y * 0.5f, 0.f};
        const float radius = 0.5f * glm::length(size);
        // The edge rays of the view touch the sphere, hence the sine and not the tangent. A 10 ×
        // 10 × 10 model has a radius of 8.66 and, with the margin and half of 20 degrees, a
        // distance of about 53.9.
        stage_->distance = kMargin * radius / std::sin(glm::radians(kFieldOfView * 0.5f));
        stage_->camera->nearClip = std::max(0.3f, stage_->distance - radius * 2.f);
        stage_->camera->farClip = stage_->distance + radius * 2.f;
    }
    Stage& st = *stage_;
    const int layers = layersShown(index);
    if (layers != meshLayers_) {
        st.model->mesh = VoxelMesh::build(modelBox(model_.points, model_.palette, layers));
        meshLayers_ = layers;
    }
    // The model turns under a fixed camera and light, as the player turns it.
    st.model->transform()->setLocalEulerAngles({0.f, -turnDegrees(index), 0.f});
    const float tilt = std::clamp(model_.view.rx, kMinTilt, kMaxTilt);
    Transform* eye = st.camera->transform();
    eye->setEulerAngles({tilt, model_.view.ry, 0.f});
    // Uses the rotation just set, so the order matters: the camera is moved back from the middle
    // along its own line of sight and so looks straight at it.
    eye->setPosition(eye->rotation() * glm::vec3(0.f, 0.f, -st.distance) + st.middle);
    // The light follows the camera's yaw, so it falls from the same side of the picture for every
    // saved view.
    st.light->setEulerAngles({90.f - ColoringLight::kFromVertical, model_.view.ry + ColoringLight::kTurn, 0.f});
    st.camera->backgroundColor = transparent ? glm::vec4(0.f) : glm::vec4(glm::vec3(model_.background), 1.f);

    // The colouring light's ambient for this picture, whatever the game's is now.
    const Light::Ambient keep = Light::ambient();
    Light::ambient().setFlat(glm::vec4(glm::vec3(ColoringLight::kAmbient), 1.f));
    renderer.renderToTexture(st.scene, *st.camera, *target_);
    Light::ambient() = keep;
    const std::vector<std::uint8_t> px = target_->readPixels();
    if (ss == 1) return px;

    // Each pixel the average of its ss × ss samples, weighted by their
    // coverage so the edges of a transparent ground stay clean.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    const float n = static_cast<float>(ss * ss);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const std::size_t i =
                        (static_cast<std::size_t>(y * ss + sy) * static_cast<std::size_t>(big) +
                         static_cast<std::size_t>(x * ss + sx)) *
                        4;
                    // The raw 0 to 255 alpha serves as the weight, since it cancels out of the
                    // colour. At ss = 2, two opaque samples of 200 and two empty ones give a =
                    // 510: the colour is 102000 / 510 = 200 and the alpha 510 / 4, rounded to 128.
                    const float w = px[i + 3];
                    r += px[i] * w;
                    g += px[i + 1] * w;
                    b += px[i + 2] * w;
                    a += w;
                }
            const std::size_t o =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)) *
                4;
            const float inv = a > 0 ? 1.f / a : 0.f;
            out[o] = static_cast<std::uint8_t>(std::lround(r * inv));
            out[o + 1] = static_cast<std::uint8_t>(std::lround(g * inv));
            out[o + 2] = static_cast<std::uint8_t>(std::lround(b * inv));
            out[o + 3] = static_cast<std::uint8_t>(std::lround(a / n));
        }
    return out;
}

void TurntableMovie::step(Renderer& renderer) {
    if (state_ != State::Running) return;
    collect();
    if (state_ != State::Running) return;
    for (int k = 0; k < options_.framesPerStep && rendered_ < options_.frames; ++k) {
        // The budget is not asked before the first frame, so a call draws at least one however
        // slow the game is running.
        if (k > 0 && Clock::hasCurrent() && Clock::current().realFrameElapsed() > options_.stepBudget) break;
        std::vector<std::uint8_t> frame = renderFrame(renderer, rendered_);
        if (frame.empty()) {
            fail(fmt::format("frame {} cannot be drawn: {}", rendered_ + 1, error_));
            return;
        }
        const int ms = frameMs(rendered_);
        ++rendered_;
        latest_ = frame;
        // The job captures the encoder and its own frame, not the movie. The writer has no lock:
        // the code counts on the queue running jobs singly and in the order posted.
        queue_->post([enc = encoder_, frame = std::move(frame), ms] {
            if (enc->stopped()) return;
            std::string error;
            if (!enc->writer.add(frame, ms, error))
                enc->fail(error);
            else
                ++enc->encoded;
        });
        if (rendered_ == options_.frames) {
            // Every frame is in: the last job writes the file.
            queue_->post([enc = encoder_, temp = temp_, file = file_] {
                if (enc->stopped()) return;
                std::string error;
                // Done before the lock is taken, so that cancel() and collect() do not wait on the
                // mutex during the write.
                const bool written = enc->writer.finish(temp, error);
                std::lock_guard lock(enc->mutex);
                std::error_code ec;
                if (enc->cancelled || !written) {
                    fs::remove(temp, ec);
                    if (!written && !enc->over) {
                        enc->over = true;
                        enc->error = error;
                    }
                    return;
                }
                // The final name thus appears only on a completely written file, and not after a
                // cancel.
                fs::rename(temp, file, ec);
                enc->over = true;
                enc->ok = !ec;
                if (ec) {
                    enc->error = fmt::format("cannot name the movie {}: {}", file.string(), ec.message());
                    fs::remove(temp, ec);
                }
            });
            // The GL objects are not needed any more.
            target_.reset();
            stage_.reset();
            // Goes with the stage: no layer count equals -1, so a new stage would get its mesh
            // built.
            meshLayers_ = -1;
        }
    }
}

void TurntableMovie::collect() {
    if (!encoder_) return;
    bool over = false, ok = false;
    std::string error;
    {
        // The outcome is copied under the lock and acted on after its release: stopping the queue
        // with the mutex held could block a job that is waiting for it.
        std::lock_guard lock(encoder_->mutex);
        over = encoder_->over;
        ok = encoder_->ok;
        error = encoder_->error;
    }
    if (!over) return;
    if (ok) {
        state_ = State::Done;
        queue_->stop();
        Log::info("the movie of {} is {}", model_.name, file_.string());
    } else {
        fail(error);
    }
}

} // namespace vb

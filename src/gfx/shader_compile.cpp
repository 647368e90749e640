// Compile and link: a stage's shader object from its file, the linked
// programs of a context's stages, and their samplers' texture units.
#include "gfx/shader_backend_state.h"
#include "platform/shader_dialect.h"

namespace shader {
namespace {

// A shader's or a program's info log: GL asks each kind with its own pair
// of calls.
std::string infoLog(GLuint object, void (*getLength)(GLuint, GLenum, GLint*),
                    void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating NUL, so 0 or 1 means an empty log and getLog is
    // not called.
    if (length <= 1)
        return {};
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    // The buffer was sized for the NUL as well; shrinking to the written count leaves only the
    // text.
    log.resize(static_cast<size_t>(written));
    return log;
}

std::string shaderLog(GLuint object) { return infoLog(object, glGetShaderiv, glGetShaderInfoLog); }
std::string programLog(GLuint object) { return infoLog(object, glGetProgramiv, glGetProgramInfoLog); }

// Only these six types get a texture unit; any other uniform type is skipped by
// assignSamplerUnits.
bool isSamplerType(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW: return true;
    default: return false;
    }
}

// Linear scan over every sampler the context has created so far, across all linked programs.
bool unitTaken(const Context* context, GLint unit)
{
    for (const auto& s : context->samplers)
        if (s->unit == unit)
            return true;
    return false;
}

// Gives every sampler of the linked program a unit (the same unit for the
// same name throughout the context) and stores it in the program.
bool assignSamplerUnits(Context* context, GLuint linked, const Program* a, const Program* b, std::string& why)
{
    GLint count = 0, maxName = 0, maxUnits = 0;
    glGetProgramiv(linked, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(linked, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxName);
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &maxUnits);
    // The maximum name length includes the NUL; the buffer is kept at least one byte so data()
    // always has room.
    std::string name(static_cast<size_t>(maxName > 0 ? maxName : 1), '\0');
    struct Assignment {
        GLint location;
        GLint unit;
    };
    std::vector<Assignment> assignments;
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(linked, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                           name.data());
        if (!isSamplerType(type))
            continue;
        // The returned length excludes the NUL, so this copy is the bare name that samplerNamed
        // and glGetUniformLocation compare against.
        const std::string uniform(name.data(), static_cast<size_t>(length));
        // A size above 1 is an array; the whole assignment fails rather than giving only its first
        // element a unit.
        if (size != 1) {
            why = "sampler array \"" + uniform + "\": only single samplers get texture units";
            return false;
        }
        // Reusing a sampler found by name keeps its unit, so one name maps to one unit across
        // every pair of the context.
        Parameter* sampler = detail::samplerNamed(context, uniform.c_str());
        if (!sampler) {
            GLint unit = 0;
            // Picks the lowest free unit: with units 0 and 2 taken, the new sampler gets 1.
            while (unitTaken(context, unit))
                ++unit;
            if (unit >= maxUnits) {
                why = "sampler \"" + uniform + "\": all " + std::to_string(maxUnits) + " texture units are taken";
                return false;
            }
            auto created = std::make_unique<Parameter>();
            created->context = context;
            created->name = uniform;
            created->type = type;
            created->unit = unit;
            sampler = created.get();
            context->samplers.push_back(std::move(created));
        }
        // Both stages are recorded as users, once for each linked pair that uses this sampler.
        sampler->users.push_back(a);
        sampler->users.push_back(b);
        assignments.push_back({glGetUniformLocation(linked, uniform.c_str()), sampler->unit});
    }
    // glUniform1i writes to the program in use, so the linked program is bound just for these
    // writes and the previous one is restored after.
    glUseProgram(linked);
    for (const Assignment& s : assignments)
        glUniform1i(s.location, s.unit);
    glUseProgram(detail::programInUse());
    return true;
}

} // namespace

namespace detail {

Parameter* samplerNamed(Context* context, const char* name)
{
    for (const auto& s : context->samplers)
        if (s->name == name)
            return s.get();
    return nullptr;
}

} // namespace detail

Program* createProgramFromFile(Context* context, const char* path, Profile profile, const char* entry)
{
    if (!detail::knownContext(context)) {
        detail::raise(Error::invalidContext);
        return nullptr;
    }
    // Cleared first so the listing holds only this call's message or compile log.
    context->listing.clear();
    if (!path) {
        context->listing = "no shader file named";
        detail::raise(Error::fileRead);
        return nullptr;
    }
    std::string source;
    if (!detail::readSource(path, source, context->listing)) {
        detail::raise(Error::fileRead);
        return nullptr;
    }
    if (!platform::driverOffersShaders(context->listing)) {
        detail::raise(Error::unsupportedDriver);
        return nullptr;
    }
    // Used only to name the stage in the missing-entry message.
    const char* stage = profile == Profile::fragment ? "fragment" : "vertex";
    // A missing entry is reported here, at this stage, before any GL object is made.
    if (!entry || !detail::definesEntry(source, entry)) {
        context->listing = std::string(path) + ": no " + stage + " entry function \"" + (entry ? entry : "") + "\"";
        detail::raise(Error::entryMissing);
        return nullptr;
    }

    const std::string full = detail::stageText(profile, entry, source);
    const GLuint object = glCreateShader(profile == Profile::fragment ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const GLchar* text = full.c_str();
    const GLint length = static_cast<GLint>(full.size());
    glShaderSource(object, 1, &text, &length);
    glCompileShader(object);
    GLint compiled = GL_FALSE;
    glGetShaderiv(object, GL_COMPILE_STATUS, &compiled);
    // Stored even when compiling succeeds, so warnings stay readable through the listing.
    context->listing = shaderLog(object);
    if (compiled != GL_TRUE) {
        // On failure the shader object is deleted and no Program is created.
        glDeleteShader(object);
        detail::raise(Error::compile);
        return nullptr;
    }
    auto program = std::make_unique<Program>();
    program->context = context;
    program->profile = profile;
    program->shaderObject = object;
    // The context owns the Program; the returned pointer stays valid as the vector grows, since
    // only the unique_ptr moves.
    context->programs.push_back(std::move(program));
    return context->programs.back().get();
}

void loadProgram(Program* program)
{
    // Links this program with every loaded program of the other stage, one linked program per
    // pair. Example: loading the fragment program first links nothing; loading the vertex program
    // next links it with that fragment program.
    if (!detail::knownProgram(program)) {
        detail::raise(Error::invalidProgram);
        return;
    }
    if (program->loaded)
        return;
    Context* context = program->context;
    // The logs of every link made in this call are appended below.
    context->listing.clear();
    for (const auto& other : context->programs) {
        // The program itself is skipped here too, since its loaded flag is still false.
        if (!other->loaded || other->profile == program->profile)
            continue;
        const Program* fragment = program->profile == Profile::fragment ? program : other.get();
        const Program* vertex = program->profile == Profile::vertex ? program : other.get();
        const GLuint linked = glCreateProgram();
        glAttachShader(linked, fragment->shaderObject);
        glAttachShader(linked, vertex->shaderObject);
        glLinkProgram(linked);
        GLint ok = GL_FALSE;
        glGetProgramiv(linked, GL_LINK_STATUS, &ok);
        context->listing += programLog(linked);
        std::string why;
        // The short-circuit runs sampler assignment only on a linked program; why stays empty when
        // the link itself failed.
        if (ok != GL_TRUE || !assignSamplerUnits(context, linked, fragment, vertex, why)) {
            if (!why.empty())
                context->listing += why + "\n";
            glDeleteProgram(linked);
            detail::raise(Error::link);
            // Returns with loaded still false; pairs linked earlier in this loop stay in
            // context->pairs.
            return;
        }
        context->pairs.push_back({fragment, vertex, linked});
    }
    // Set only after every pair is linked, so a second call returns at the check above.
    program->loaded = true;
}

} // namespace shader

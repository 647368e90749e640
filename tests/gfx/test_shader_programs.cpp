/*
 * Tests that setupShaders reads data/shader.cg from the working directory and reports each failure
 * as one "CG-Error" message box plus one pending error, taken through takeShaderError. A fixture
 * moves every test into a fresh temporary folder and records the boxes, so the file written, or
 * left out, decides the outcome. Later tests drive the shader:: wrapper directly: a linked program
 * is current only while both profiles are enabled and bound, the two samplers read different
 * texture units, and earlier unit bindings come back afterwards. Free tests check the error text
 * layout, its cut at the buffer size, and the parsing of shading-language version strings.
 */
#include "gfx/shader_programs.h"
#include "gl_fixture.h"
#include "message_boxes.h"
#include "platform/shader_dialect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the test in a temp folder holding data/shader.cg with `source`
// (or no shader file at all), and collects every box.
class ShaderFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing X's in place, so pattern holds the created folder's path
        // afterwards; a null return fails SetUp before the working directory is touched.
        char pattern[] = "/tmp/q9_shader_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::filesystem::create_directory(folder / "data");
        // The old directory is kept for TearDown; the loader opens the relative path
        // data/shader.cg, so the test must run inside the folder.
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        takeShaderError(); // nothing left over from another test
    }
    void TearDown() override
    {
        // Taking any error left pending keeps it from reaching the next test, and leaving the
        // folder before remove_all means it is not the current directory while deleted.
        takeShaderError();
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    void writeShader(const std::string& source)
    {
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before setupShaders reads it.
        std::ofstream(folder / "data" / "shader.cg", std::ios::binary) << source;
    }
    // setupShaders, returning the status the show ends with: 1 when it
    // failed, -1 when the show goes on.
    int runSetup()
    {
        // A missing or broken file leaves a pending error, so this returns 1; a clean load leaves
        // none and returns -1.
        programs = setupShaders();
        return takeShaderError() ? 1 : -1;
    }

    std::filesystem::path folder, previous;
    MessageBoxRecorder recorder;
    // Members initialise in declaration order, so recorder must stay above this reference into its
    // list.
    std::vector<ShownBox>& boxes = recorder.boxes;
    ShaderPrograms programs;
};

// Line 5 holds the syntax error.
const char* syntaxErrorInPsMain = "varying vec2 uv;\n"
                                  "#ifdef FRAGMENT_STAGE\n"
                                  "void psMain()\n"
                                  "{\n"
                                  "    gl_FragColor = vec4(1.0) +;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef VERTEX_STAGE\n"
                                  "void vsMain() { gl_Position = ftransform(); }\n"
                                  "#endif\n";

// The only mention of vsMain is inside a comment and there is no VERTEX_STAGE block, so the vertex
// entry must be reported missing.
const char* withoutVsMain = "// vsMain() would go here; this file has none on purpose.\n"
                            "#ifdef FRAGMENT_STAGE\n"
                            "void psMain() { gl_FragColor = vec4(1.0); }\n"
                            "#endif\n";

// The #error line carries printf conversion specifiers, so the box shows whether the log was
// passed as text or used as a format.
const char* percentInLog = "#ifdef FRAGMENT_STAGE\n"
                           "#error 100%s %d%% %n done\n"
                           "void psMain() { gl_FragColor = vec4(1.0); }\n"
                           "#endif\n";

// Red from "envmap", green from "bumpmap": yellow only when the two samplers
// read different units.
const char* twoSamplers = "#ifdef VERTEX_STAGE\n"
                          "void vsMain() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
                          "#endif\n"
                          "#ifdef FRAGMENT_STAGE\n"
                          "uniform sampler2D envmap;\n"
                          "uniform sampler2D bumpmap;\n"
                          "void psMain()\n"
                          "{\n"
                          "    vec2 c = vec2(0.5);\n"
                          "    gl_FragColor = vec4(texture2D(envmap, c).r, texture2D(bumpmap, c).g, 0.0, 1.0);\n"
                          "}\n"
                          "#endif\n";

GLint currentProgram()
{
    // Starting at -1 keeps a query that writes nothing from passing as program 0.
    GLint id = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &id);
    return id;
}

} // namespace

TEST_F(ShaderFileTest, ShippedShaderLoadsWithBothSamplersOnTheirOwnUnits)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    // The shipped file is copied in because the fixture has moved the working directory away from
    // the run directory.
    std::filesystem::copy_file(std::string(Q9_RUN_DIR) + "/data/shader.cg", folder / "data" / "shader.cg");
    ASSERT_EQ(runSetup(), -1);
    EXPECT_TRUE(boxes.empty());
    ASSERT_NE(shaderContext, nullptr);
    ASSERT_NE(programs.psProgram, nullptr);
    ASSERT_NE(programs.vsProgram, nullptr);
    shader::Parameter* env = shader::getNamedParameter(programs.psProgram, "envmap");
    shader::Parameter* bump = shader::getNamedParameter(programs.psProgram, "bumpmap");
    ASSERT_NE(env, nullptr);
    ASSERT_NE(bump, nullptr);
    // Samplers on one unit would both read the same texture.
    EXPECT_NE(shader::parameterTextureUnit(env), shader::parameterTextureUnit(bump));
    // Loading leaves everything unbound.
    EXPECT_EQ(currentProgram(), 0);
}

TEST_F(ShaderFileTest, SyntaxErrorInPsMainShowsTheCompilerLog)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    writeShader(syntaxErrorInPsMain);
    EXPECT_EQ(runSetup(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "CG-Error");
    // The listing is read from the shared context after the failure, so the box text can be
    // compared exactly: message, blank line, listing, blank line.
    const std::string listing = shader::getLastListing(shaderContext);
    // The log counts the lines of the file itself, not the loader's prefix.
    EXPECT_NE(listing.find("0:5("), std::string::npos) << listing;
    EXPECT_NE(listing.find("error"), std::string::npos) << listing;
    EXPECT_EQ(boxes[0].text, std::string("The compile returned an error.\n\n") + listing + "\n\n");
    EXPECT_EQ(programs.psProgram, nullptr);
    EXPECT_EQ(programs.vsProgram, nullptr);
}

TEST_F(ShaderFileTest, FileWithoutVsMainFailsAtTheVertexProgram)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    writeShader(withoutVsMain);
    EXPECT_EQ(runSetup(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "CG-Error");
    // The box names the relative path and the entry point looked for.
    EXPECT_EQ(boxes[0].text, "The entry function was not found in the shader file.\n\n"
                             "data/shader.cg: no vertex entry function \"vsMain\"\n\n");
}

TEST_F(ShaderFileTest, PercentSignsInTheLogStayAsTheyAre)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    writeShader(percentInLog);
    EXPECT_EQ(runSetup(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("100%s %d%% %n done"), std::string::npos) << boxes[0].text;
}

TEST_F(ShaderFileTest, MissingFileNamesThePathAndTheReason)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    EXPECT_EQ(runSetup(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    // The reason after the path is the system's text for a missing file.
    EXPECT_EQ(boxes[0].text, "The shader file could not be read.\n\ndata/shader.cg: No such file or directory\n\n");
}

// A failure is one box and one error for the driver, taken once; later
// shader errors of the same failure add no box.
struct FailingFile {
    const char* name;
    const char* source; // null: no file
    // Matched as a prefix of the box text.
    const char* firstLine;
};

void PrintTo(const FailingFile& f, std::ostream* os) { *os << f.name; }

class ShaderFailure : public ShaderFileTest, public ::testing::WithParamInterface<FailingFile> {};

TEST_P(ShaderFailure, OneBoxAndOneErrorForTheDriver)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    if (GetParam().source)
        writeShader(GetParam().source);
    programs = setupShaders();
    shader::bindProgram(programs.vsProgram); // what a scene would do next
    EXPECT_TRUE(takeShaderError());
    // A pending error is handed out once; the second call finds none.
    EXPECT_FALSE(takeShaderError());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "CG-Error");
    // rfind at position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(boxes[0].text.rfind(GetParam().firstLine, 0), 0u) << boxes[0].text;
}

INSTANTIATE_TEST_SUITE_P(ShaderFailures, ShaderFailure,
                         ::testing::Values(FailingFile{"syntaxError", syntaxErrorInPsMain,
                                                       "The compile returned an error"},
                                           FailingFile{"noVsMain", withoutVsMain, "The entry function was not found"},
                                           FailingFile{"noFile", nullptr, "The shader file could not be read"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShaderFileTest, LinkedProgramIsInUseOnlyWhileBothStagesAreOn)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    writeShader(twoSamplers);
    ASSERT_EQ(runSetup(), -1);
    using shader::Profile;
    shader::enableProfile(Profile::fragment);
    shader::bindProgram(programs.psProgram);
    // With only the fragment side enabled and bound, no program is current.
    EXPECT_EQ(currentProgram(), 0);
    shader::enableProfile(Profile::vertex);
    shader::bindProgram(programs.vsProgram);
    const GLint linked = currentProgram();
    EXPECT_NE(linked, 0);
    shader::disableProfile(Profile::fragment);
    // Disabling one profile drops the linked program, and enabling it again brings the same
    // program back without rebinding.
    EXPECT_EQ(currentProgram(), 0);
    shader::enableProfile(Profile::fragment);
    EXPECT_EQ(currentProgram(), linked);
    shader::unbindProgram(Profile::vertex);
    // Unbinding either stage clears the current program too.
    EXPECT_EQ(currentProgram(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShaderFileTest, SamplersReadTheirOwnTexturesAndUnitsAreRestored)
{
    GlTestWindow w(16, 16);
    ASSERT_TRUE(w.isReady());
    writeShader(twoSamplers);
    ASSERT_EQ(runSetup(), -1);
    const GLuint red = solidTexture(255, 0, 0);
    const GLuint green = solidTexture(0, 255, 0);
    // Marker textures on units 0 and 1 record the bindings that must be back once the samplers are
    // done.
    const GLuint marker0 = solidTexture(1, 2, 3);
    const GLuint marker1 = solidTexture(4, 5, 6);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, marker1);
    // Unit 0 is bound last, so it is the active unit beforehand, which is checked afterwards.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, marker0);

    using shader::Profile;
    shader::enableProfile(Profile::fragment);
    shader::bindProgram(programs.psProgram);
    shader::enableProfile(Profile::vertex);
    shader::bindProgram(programs.vsProgram);
    shader::Parameter* env = shader::getNamedParameter(programs.psProgram, "envmap");
    shader::setTextureParameter(env, red);
    shader::enableTextureParameter(env);
    shader::Parameter* bump = shader::getNamedParameter(programs.psProgram, "bumpmap");
    shader::setTextureParameter(bump, green);
    shader::enableTextureParameter(bump);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Under the fresh context's identity matrices the rect covers the whole 16x16 viewport, so the
    // centre pixel is shaded.
    glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
    const auto px = readPixel(8, 8);
    // Red and green at full strength with no blue: each sampler read its own texture.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);

    // Texture parameters go off before their profiles, and each profile is disabled before its
    // program is unbound.
    shader::disableTextureParameter(env);
    shader::disableTextureParameter(bump);
    shader::disableProfile(Profile::fragment);
    shader::unbindProgram(Profile::fragment);
    shader::disableProfile(Profile::vertex);
    shader::unbindProgram(Profile::vertex);
    GLint active = 0, binding0 = 0, binding1 = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding1);
    EXPECT_EQ(active, GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(binding0), marker0);
    EXPECT_EQ(static_cast<GLuint>(binding1), marker1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShaderFileTest, UnknownSamplerNameEndsTheShowWhenUsed)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    writeShader(twoSamplers);
    ASSERT_EQ(runSetup(), -1);
    shader::Parameter* none = shader::getNamedParameter(programs.psProgram, "nosuch");
    EXPECT_EQ(none, nullptr);
    // Setting a texture on the null handle raises an invalid-parameter error, which the callback
    // turns into one box.
    shader::setTextureParameter(none, 1);
    EXPECT_TRUE(takeShaderError());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Invalid parameter handle.\n", 0), 0u) << boxes[0].text;
}

TEST_F(ShaderFileTest, SecondPendingErrorFollowsTheFirst)
{
    GlTestWindow w;
    ASSERT_TRUE(w.isReady());
    writeShader(twoSamplers);
    ASSERT_EQ(runSetup(), -1);
    // Queue two errors without reporting, then report them together.
    shader::setErrorCallback(nullptr);
    shader::bindProgram(nullptr);
    shader::enableTextureParameter(nullptr);
    onCgError();
    EXPECT_TRUE(takeShaderError());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("Invalid program handle.\nInvalid parameter handle.\n") +
                                 shader::getLastListing(shaderContext) + "\n\n");
    // Reporting also drains the wrapper's own error queue.
    EXPECT_EQ(shader::getError(), shader::Error::none);
}

TEST(ShaderErrorText, LongListingIsCutInsideTheBufferAtACharacterBoundary)
{
    // 2-byte characters, so the cut lands in the middle of one.
    std::string listing;
    // 40000 two-byte characters make 80000 bytes, enough that the composed text must be cut.
    for (int i = 0; i < 40000; ++i)
        listing += "\xC3\xA9";
    const std::string text = composeShaderErrorText("first", "second", listing.c_str());
    // The cut stays below the buffer size yet within three bytes of it.
    EXPECT_LT(text.size(), shaderErrorBufferBytes);
    EXPECT_GE(text.size(), shaderErrorBufferBytes - 3);
    EXPECT_EQ(text.rfind("first\nsecond\n\xC3\xA9", 0), 0u);
    // Everything after the header is whole characters.
    EXPECT_EQ((text.size() - std::string("first\nsecond\n").size()) % 2, 0u);
}

TEST(ShaderErrorText, ShortTextsKeepTheirLayout)
{
    // A null second message still leaves its line break, and "%s" in the listing comes through
    // literally.
    EXPECT_EQ(composeShaderErrorText("a", nullptr, "log %s"), "a\n\nlog %s\n\n");
    // A null listing counts as empty, leaving only the line breaks around it.
    EXPECT_EQ(composeShaderErrorText("a", "b", nullptr), "a\nb\n\n\n");
}

TEST(ShaderDriver, ShadingLanguageVersionStrings)
{
    struct Case {
        const char* version;
        bool offers;
    };
    // The rule is a version of at least 1.20: "1.2" counts as 1.20, text after the number is
    // ignored, while a leading word, an empty string or null gives false.
    const Case cases[] = {{"1.20", true},  {"1.10", false}, {"4.50", true},       {"1.30 NVIDIA", true}, {"1.2", true},
                          {"1.00", false}, {"", false},     {"GLSL 1.20", false}, {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::shadingLanguageOffers120(c.version), c.offers) << (c.version ? c.version : "null");
}

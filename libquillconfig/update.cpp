// Function `update`: the self-update from the FTP update server. It records the
// caller's version in "version.ver", refuses to run beside other running copies,
// and when the server publishes a higher version it downloads the program into
// "bak", checks it (length, and the Ed25519 signature of its release manifest:
// application, version folder, length and BLAKE2b-512, hashed block by block as
// it arrives), swaps it in by two renames, asks for a restart and ends the process. Progress shows on a splash window
// unless the silent flag is set; notices go to a tray icon of its own.
#include "libquillconfig.hpp"

#include <sodium.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "inifile.hpp"
#include "pycall.hpp"
#include "release.hpp"
#include "settings.hpp"

namespace libquillconfig {

using namespace pybind11::literals;

namespace {

const char *kRecord = "version.ver";
const char *kWorkFolder = "bak";
const char *kRunningTwice = "ya se esta ejecutando";
constexpr int kPort = 212;
constexpr int kTimeoutSeconds = 5;
constexpr int kBlockSize = 8192;

bool less(py::handle a, py::handle b) {
    int result = PyObject_RichCompareBool(a.ptr(), b.ptr(), Py_LT);
    if (result < 0) throw py::error_already_set();
    return result == 1;
}

// Any exception but an interrupt or an exit request.
bool ordinary(const py::error_already_set &error) { return error.matches(PyExc_Exception); }

// What a notice says of an error: its operating-system description when it has
// a non-empty one, else the error's own text, else (an EOFError has none) the
// name of its type, so that a notice never goes out blank.
py::str error_text(const py::error_already_set &error) {
    py::object description = py::getattr(error.value(), "strerror", py::none());
    if (py::isinstance<py::str>(description) && py::len(description) > 0) return description;
    py::str text(error.value());
    if (py::len(text) > 0) return text;
    return py::str(py::type::handle_of(error.value()).attr("__name__"));
}

void write_record(py::handle version) { voz::write_ini(version, py::str(kRecord), py::str("utf-8")); }

// One call's tray icon and, unless silent, its splash window.
struct Progress {
    bool silent = false;
    py::object tray;
    py::object window = py::none();

    void bar(int value) const {
        if (!silent) window.attr("suma")(value);
    }

    void notice(const char *title, py::object text) const {
        tray.attr("show_message")(title, text, "messageicon"_a = mod("sg").attr("SYSTEM_TRAY_MESSAGE_ICON_INFORMATION"));
    }

    // Notice 4: the failed download or check, shown without an icon.
    void download_error(py::object text) const { tray.attr("show_message")("Error", text); }

    // Notice 7: the failed swap, its text led by the application's name.
    void swap_error(py::object text, py::object cual) const {
        notice("FALLO Renombra fichero", voz::add(cual, py::str(": "), text));
    }

    void finish() const {
        bar(100);
        if (!silent) window.attr("close")();
        tray.attr("close")();
    }
};

// Names in one update: the program's file, its backup name and the download.
struct Names {
    py::object program;   // file_oldname
    py::object backup;    // file_newname_newfile
    py::object download;  // "bak" joined with the program's name
    py::object aside;     // "bak" joined with the backup name: the previous program after a swap

    explicit Names(py::object cual) {
        py::object join = mod("path").attr("join");
        program = join("", voz::add(cual, py::str(".exe")));
        backup = join("", voz::add(cual, py::str(".bak")));
        download = join(kWorkFolder, program);
        aside = join(kWorkFolder, backup);
    }

    // A swap cut off between its two renames (the process killed) left the
    // previous program in "bak" alone.
    bool only_in_bak() const {
        py::object path = mod("path");
        return !voz::truthy(path.attr("exists")(program)) && voz::truthy(path.attr("isfile")(aside));
    }
};

// What the download brought: the server's size, and the length and digest of
// the bytes the tracker wrote.
struct Download {
    py::object size;
    std::shared_ptr<voz::BackgroundDigest> digest = std::make_shared<voz::BackgroundDigest>();
};

// The public key of the deployment, or empty when none (or no valid one) is configured.
std::optional<std::string> public_key() {
    const std::string text = voz::deployment_setting("VOZTRAMA_UPDATE_PUBLIC_KEY");
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    size_t length = 0;
    const char *end = nullptr;
    if (text.empty() ||
        sodium_base642bin(key, sizeof key, text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != sizeof key || end != text.data() + text.size())
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(key), sizeof key);
}

// The signature published beside the program, fetched into memory over the same
// connection. Anything beyond a signature's length is not kept.
std::string fetch_signature(py::object ftps, py::object program) {
    auto signature = std::make_shared<std::string>();
    py::cpp_function collect([signature](py::bytes block) {
        const std::string data = block;
        const size_t keep = crypto_sign_BYTES + 1;
        if (signature->size() < keep) signature->append(data, 0, keep - signature->size());
    });
    ftps.attr("retrbinary")(voz::add(py::str("RETR "), program, py::str(".sig")), collect, kBlockSize);
    return *signature;
}

// Why the downloaded program may not replace the running one, or empty when it
// may: its length must equal the server's size and the published signature must
// verify, with the deployment's public key, over the release manifest of this
// application, this version folder and the bytes received.
std::string integrity_failure(py::object ftps, const Names &names, py::object cual, py::object newest,
                              Download &received) {
    const std::string program = py::str(names.program).cast<std::string>();
    const unsigned long long length = received.digest->length();
    if (!py::int_(length).equal(received.size))
        return "Descarga incompleta: " + std::to_string(length) + " de " + voz::text_of(received.size) + " bytes";

    std::optional<std::string> key = public_key();
    if (!key) return "Firma no valida: no hay clave publica de actualizacion configurada";
    std::string signature;
    try {
        signature = fetch_signature(ftps, names.program);
    } catch (py::error_already_set &error) {
        if (!ordinary(error)) throw;
        return "Firma no valida: no se obtuvo " + program + ".sig (" + error_text(error).cast<std::string>() + ")";
    }
    if (signature.size() != crypto_sign_BYTES) return "Firma no valida: " + program + ".sig no es una firma";
    const std::string manifest =
        voz::release_manifest(voz::text_of(cual), voz::text_of(newest), length, received.digest->hex());
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.data()),
                                    reinterpret_cast<const unsigned char *>(manifest.data()), manifest.size(),
                                    reinterpret_cast<const unsigned char *>(key->data())) != 0)
        return "Firma no valida: " + program + " no es el programa firmado para " + voz::text_of(cual) +
               " version " + voz::text_of(newest);
    return "";
}

// The transfer's callback: the tracker writes each block, and the same block
// feeds the digest, so checking the program needs no second pass over it. It
// runs for every block of the download, so it is a plain C function of the
// interpreter's (METH_O) over its state in a capsule.
struct Hashing {
    py::object handle;
    std::shared_ptr<voz::BackgroundDigest> digest;
};
const char *const kHashingName = "voztrama.hashing";

PyObject *hash_block(PyObject *capsule, PyObject *block) {
    auto *state = static_cast<Hashing *>(PyCapsule_GetPointer(capsule, kHashingName));
    if (!state) return nullptr;
    PyObject *written = PyObject_CallOneArg(state->handle.ptr(), block);
    if (!written) return nullptr;
    Py_DECREF(written);
    Py_buffer view;
    if (PyObject_GetBuffer(block, &view, PyBUF_SIMPLE) < 0) return nullptr;
    state->digest->append(static_cast<const unsigned char *>(view.buf), static_cast<size_t>(view.len));
    PyBuffer_Release(&view);
    if (state->digest->chunk_ready()) {
        // The hashing worker may be behind: wait for it without the interpreter.
        Py_BEGIN_ALLOW_THREADS
        state->digest->hand_over();
        Py_END_ALLOW_THREADS
    }
    Py_RETURN_NONE;
}

PyMethodDef kHashBlock = {"handle", hash_block, METH_O, nullptr};

py::object hashing(py::object handle, std::shared_ptr<voz::BackgroundDigest> digest) {
    auto state = std::make_unique<Hashing>(Hashing{std::move(handle), std::move(digest)});
    PyObject *capsule = PyCapsule_New(state.get(), kHashingName, [](PyObject *self) {
        delete static_cast<Hashing *>(PyCapsule_GetPointer(self, kHashingName));
    });
    if (!capsule) throw py::error_already_set();
    state.release();
    py::object owner = py::reinterpret_steal<py::object>(capsule);
    PyObject *callback = PyCFunction_New(&kHashBlock, owner.ptr());
    if (!callback) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(callback);
}

// Takes the program file through the tracker; true when the transfer ended
// without an error (notice 4 otherwise). The server's size stays the
// interpreter's integer, whatever its magnitude.
bool download(const Progress &progress, py::object ftps, const Names &names, Download &received) {
    try {
        py::object totalSize = ftps.attr("size")(names.program);
        received.size = voz::builtin("int")(totalSize);
        py::object uploadTracker =
            mod("FtpUploadTracker")(received.size, names.download, progress.silent ? py::none() : progress.window);
        ftps.attr("retrbinary")(voz::add(py::str("RETR "), names.program),
                                hashing(uploadTracker.attr("handle"), received.digest), kBlockSize);
        uploadTracker.attr("close")();
        return true;
    } catch (py::error_already_set &error) {
        if (!ordinary(error)) throw;
        progress.download_error(error_text(error));
        return false;
    }
}

// The swap by two renames, the pause and the new version in the record; notice 7
// on a failure. When the second rename fails, the previous program goes back in
// place, so the working folder never stays without it; when even that fails,
// notice 7 says where the previous program is. Returns `carpetas`.
bool swap(const Progress &progress, py::object cual, py::object version, const Names &names, py::object newest) {
    bool carpetas = false;
    py::object os = mod("os");
    py::object aside = names.aside;
    bool moved_aside = false;
    try {
        os.attr("rename")(names.program, aside);
        moved_aside = true;
        os.attr("rename")(names.download, names.program);
        moved_aside = false;
        mod("time").attr("sleep")(1);
        carpetas = true;
        version.attr("set")(cual, "ver", newest);
        write_record(version);
    } catch (py::error_already_set &error) {
        if (!ordinary(error)) throw;
        py::object text = error_text(error);
        if (moved_aside) {
            try {
                os.attr("rename")(aside, names.program);
            } catch (py::error_already_set &again) {
                if (!ordinary(again)) throw;
                text = voz::add(text, py::str(". No se repuso la version anterior ("), error_text(again),
                                py::str("): esta en "), aside);
            }
        }
        progress.swap_error(text, cual);
    }
    return carpetas;
}

// Steps 16 to 22 of an update that is due; returns `carpetas`. `failed_download`
// tells whether the download or its check failed (notice 4).
bool install(const Progress &progress, py::object cual, py::object version, py::object ftps, py::object newest,
             long running, bool &failed_download) {
    if (running > 2) mod("sys").attr("exit")(kRunningTwice);
    const Names names(cual);
    // Never empty a "bak" that holds the only copy of the program.
    if (!names.only_in_bak()) {
        try {
            mod("rmtree")(kWorkFolder);
            mod("os").attr("mkdir")(kWorkFolder);
        } catch (py::error_already_set &) {
            mod("sg").attr("popup_error")("ERROR", voz::add(py::str("no se crea carpeta "), py::str(kWorkFolder)),
                                         "keep_on_top"_a = true);
        }
    }
    ftps.attr("cwd")(newest);
    progress.bar(30);
    progress.notice("Comienza descarga Update", voz::add(py::str("Version "), newest));
    progress.bar(40);

    Download received;
    failed_download = true;
    if (!download(progress, ftps, names, received)) return false;
    const std::string failure = integrity_failure(ftps, names, cual, newest, received);
    if (!failure.empty()) {
        progress.download_error(py::str(failure));
        return false;
    }
    failed_download = false;

    progress.bar(70);
    progress.notice("Update", voz::add(py::str("Version "), newest));
    progress.notice("Renombra fichero", voz::add(py::str("version anterior "), cual));
    progress.bar(80);
    return swap(progress, cual, version, names, newest);
}

// A swap killed between its two renames left the working folder without the
// program and the previous one in "bak": it goes back before anything else.
void put_back_previous(py::object cual) {
    const Names names(cual);
    if (!names.only_in_bak()) return;
    try {
        mod("os").attr("rename")(names.aside, names.program);
    } catch (py::error_already_set &error) {
        if (!ordinary(error)) throw;
    }
}

py::object update(py::object cual, py::object nversion) {
    put_back_previous(cual);
    Progress progress;
    progress.silent = voz::truthy(mod("defsilencio")());

    py::object version = mod("configparser").attr("ConfigParser")();
    version.attr("read")(kRecord, "encoding"_a = "utf-8");
    if (!voz::contains(version.attr("sections")(), cual)) version.attr("add_section")(cual);
    version.attr("set")(cual, "ver", nversion.is_none() ? py::str("1.0") : py::str(nversion));
    write_record(version);

    bool lprimera = false;
    if (!voz::truthy(mod("path").attr("exists")(kWorkFolder))) {
        mod("os").attr("mkdir")(kWorkFolder);
        lprimera = true;
    }

    progress.tray = mod("sg").attr("SystemTray")();
    py::object ftps = py::none();
    if (!progress.silent) {
        progress.window = mod("splash")(cual);
        progress.bar(10);
    }

    py::list appejecutacion;
    for (py::handle process : mod("psutil").attr("process_iter")()) appejecutacion.append(process.attr("name")());
    const long running = appejecutacion.attr("count")(voz::add(cual, py::str(".exe"))).cast<long>();
    if (running >= 4) {
        progress.notice("OJO, EJECUTADO DOS VECES", py::str(""));
        mod("sys").attr("exit")(kRunningTwice);
    }
    progress.bar(20);

    bool reached = false;
    try {
        ftps = mod("FTP")();
        const std::string host = voz::deployment_setting("VOZTRAMA_UPDATE_HOST");
        // ftplib would take an empty host for this machine: with no server configured there is none to reach.
        if (!host.empty()) {
            ftps.attr("connect")(host, kPort, "timeout"_a = kTimeoutSeconds);
            ftps.attr("login")(voz::deployment_setting("VOZTRAMA_UPDATE_USER"),
                               voz::deployment_setting("VOZTRAMA_UPDATE_PASSWORD"));
            reached = true;
        }
    } catch (py::error_already_set &) {
    }
    if (!reached) {
        progress.notice("SERVIDOR DE ACTUALIZACION SIN ACCESO", py::str(""));
        return py::none();
    }

    py::object lactu = ftps.attr("nlst")();
    if (!voz::contains(lactu, cual)) {
        progress.finish();
        return py::none();
    }
    bool carpetas = false, failed_download = false;
    // A folder that cannot be entered still gets its listing looked at (in the
    // start folder); its error is raised once that is done.
    std::optional<py::error_already_set> cwd_error;
    try {
        ftps.attr("cwd")(cual);
    } catch (py::error_already_set &error) {
        if (!ordinary(error)) throw;
        cwd_error = error;
    }
    lactu = ftps.attr("nlst")();
    py::object recorded = version.attr("getfloat")(cual, "ver");
    if (!lprimera && py::len(lactu) > 0 && less(recorded, voz::builtin("float")(lactu[py::int_(0)])))
        carpetas = install(progress, cual, version, ftps, lactu[py::int_(0)], running, failed_download);
    if (cwd_error) throw *cwd_error;

    if (carpetas) {
        if (!progress.silent) progress.window.attr("close")();
        version.attr("set")(cual, "ver", py::str(recorded));
        write_record(version);
        mod("sg").attr("popup_annoying")("Acci\xC3\xB3n necesaria", "Reinicie la aplicaci\xC3\xB3n correctamente actualizada",
                                        "keep_on_top"_a = true);
        mod("sys").attr("exit")();
    }
    progress.bar(90);
    try {
        ftps.attr("quit")();
    } catch (py::error_already_set &error) {
        // A dropped or stalled download (already reported) leaves a connection
        // that cannot be closed politely: that must not stop the program starting.
        if (!failed_download || !ordinary(error)) throw;
        ftps.attr("close")();
    }
    progress.finish();
    return py::none();
}

}  // namespace

void define_update(py::module_ &m) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    m.def("update", &update, py::arg("cual"), py::arg("nversion") = py::none(),
          "Actualiza el programa desde el servidor de actualizaciones si publica una version mayor.");
}

}  // namespace libquillconfig

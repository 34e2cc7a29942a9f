// Run first inside the engine's factory, before the hash libraries the
// engine embeds. Under Node those libraries reach for require() to use
// Node's crypto module for their one-shot hashes; an ES module has no
// require(), and the engine only uses their incremental objects, which are
// plain JavaScript. So they are shown a worker's world: no `process`, and
// `self` the global object, where they leave `sha1` and `sha256` for the
// engine (inspect/digest_web.cpp). In a browser `self` is the global object
// already.
var process = undefined;
var self = globalThis;

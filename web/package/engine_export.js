// After the engine's factory: the factory is the ES module's default export.
export default createD88Module;

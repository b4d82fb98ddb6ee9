"""What puts the start platform back between runs: per location, the street furniture near the
start that a run may break, restored by copy (ResetableObjectsController), and the platform's
reset hook (ResetObjectController), whose bound operations put right what must stay in place
because others refer to it.

Both are fired by the platform each time it is prepared for a run. Content that wants its
object restored either stands it under a location's "Resetables" (it is replaced by a fresh
copy) or binds its reset operation to the hook, as a button binds its click:
    {"target": "./Locations/Basic/Bell:SomeController", "operation": "ResetObject"}
An object under "Resetables" must not be a hook's target: the hook would keep pointing at the
thrown-away object.
"""

# Beside the free start area (the grandma at the origin walks toward +x, the hero starts at
# z 1.6), within the hero's first steps; (template, x, z, yaw).
FURNITURE = {
    "Basic": [("SwBench", -1.0, 3.8, 90), ("SwTrashBin", -0.5, -3.4, 0)],
    "Christmas": [("XmSnowman", -1.0, 3.8, 200), ("XmGiftStack", -0.5, -3.4, 15)],
}


def resetables(location):
    """A location's restored-by-copy group."""
    children = [{"template": name, "transform": {"position": [x, 0, z], "rotation": [0, yaw, 0]}}
                for name, x, z, yaw in FURNITURE[location]]
    return {"name": "Resetables", "components": [{"type": "ResetableObjectsController"}],
            "children": children}


def hooks(calls=()):
    """The platform's reset hook with its bound operations."""
    return {"name": "ResetHooks",
            "components": [{"type": "ResetObjectController", "fields": {"ResetObjectEvent": list(calls)}}]}

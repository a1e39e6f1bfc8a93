#pragma once

#include "framework/app/KRSerializable.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRMatrix4d.h"
#include "framework/params/KRListenerArray.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringParam.h"
#include "framework3d/scene/KRSOComponent.h"
#include "framework3d/scene/KRSOListener.h"

class KRBBox3f;
class KRBinaryFile;
class KRNativeFormatIO;
class KRPaintDriver;
class KRScene;
class KRSOContentChangedEvent;
class KRUndoRedoStack;
class KRView3D;

// The node of the scene graph. A node owns its children through counted
// pointers, knows its parent, and carries the unique id (UId) its scene hands
// out, by which undo items and files find it again. An object is in a scene
// when the top of its parent chain is a root object whose scene is set;
// every operation that talks to the scene finds it that way when it runs and
// skips the scene step when there is none.
//
// Tree edits come plain (insertChild, rmvChild, moveChild) and undoable
// (the _URI forms, which push an undo item that performs the plain edit).
// Insertion modes: 0 plain (UIds handed out or claimed back), 1 the second
// half of a move (no UId work). Removal modes: 0 plain (UIds released but
// kept in the objects, so that an undo brings the same ones back), 1 the
// first half of a move, 2 before the objects change scene (UIds cleared).
//
// A copy (copyClone, the copy constructor) is a new object outside any tree:
// no parent and no UId, so that destroying it never touches the source's
// scene or UId. It shares the source's children, components and extra
// parameters, but none of its listeners: a listener follows the one object it
// registered with.
class KRSceneObject : public virtual KRTyped, public virtual KRCounted, public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    static constexpr unsigned int kNoUId = 0xFFFFFFFFu;
    static constexpr unsigned int kVisibleFlag = 0x1;
    static constexpr unsigned int kSelectedFlag = 0x2;
    static constexpr unsigned int kExpandedFlag = 0x4;
    // The record layout this system writes.
    static constexpr int kCurrentSceneObjectVersion = 3;
    static const KRStringC s_filePathParamId;

    struct DrawOnObjectContextData {
        void* first = nullptr;
        void* second = nullptr;
    };

    KRSceneObject();
    KRSceneObject(const KRSceneObject& other);
    KRSceneObject& operator=(const KRSceneObject&) = delete;
    ~KRSceneObject() override;

    // ---- Record ----
    bool onSerialize(KRNativeFormatIO& io) const override;
    // False when the record is cut short or names a child the reader has not
    // read: no null child ever reaches the tree.
    bool onDeserialize(KRNativeFormatIO& io) override;
    // The parameter-pool record: a count, then one bloc of id 1 per
    // parameter (class type, id, value).
    static void serializeParamPool(KRBinaryFile& file, const KRParamPool& pool);
    // 0, or 5 after the user-log line when a bloc header cannot be read.
    // Blocs of another id and parameters of unknown classes are skipped.
    static int deserializeParamPool(KRBinaryFile& file, KRParamPool& pool);

    // ---- Drawing and queries ----
    virtual bool isReallyVisible() const;
    virtual void onDraw3D(KRView3D* view, KRPaintDriver& driver) const;
    virtual void onShObjRCRemoved(int channel);
    virtual void getNodeBBox(KRBBox3f& box, bool visibleOnly) const;
    virtual void startDrawOnObject(KRView3D* view, DrawOnObjectContextData& data);
    virtual void stopDrawOnObject(KRView3D* view, DrawOnObjectContextData& data);
    virtual void getDescriptionString(KRStringW& out) const;
    virtual long long getMemoryUsed(bool withChildren) const;
    virtual long long getDynMemoryUsed(bool withChildren) const;

    // ---- Tree ----
    virtual bool addChild(KRSceneObject* child);
    virtual bool insertChild(KRSceneObject* child, int index, int mode);
    virtual bool moveChild(int index, KRSceneObject* newParent, int newIndex);
    // The index is not checked: callers pass a valid one.
    virtual bool rmvChild(int index, int mode);
    virtual int getNumChildren() const { return static_cast<int>(m_children.size()); }
    virtual KRSceneObject* getChild(int index) const { return m_children[index]; }
    virtual void onRemovedFromScene(int mode);
    virtual void onAfterMergeScene();
    // First receiver of this object's content-change signal.
    virtual void onSOContentChanged(KRSOContentChangedEvent& event);

    KRScene* getScene() const;
    KRSceneObject* getParent() const { return m_parent; }
    int getChildIndex(const KRSceneObject* child) const;
    bool rmvChild(KRSceneObject* child, int mode);
    // Every descendant, depth-first pre-order, appended.
    void getChildren_Rec(KRArray<KRSceneObject*>& out) const;
    // The direct non-null children of object, appended.
    static void collectAllChildren_Rec(KRSceneObject* object, KRArray<KRSceneObject*>& out);

    // ---- Undoable tree edits ----
    bool addChild_URI(KRSceneObject* child, int index);
    bool rmvChild_URI(int index);
    bool rmvChild_URI(KRSceneObject* child);
    bool moveChild_URI(int index, KRSceneObject* newParent, int newIndex);
    bool moveChild_URI(KRSceneObject* child, KRSceneObject* newParent, int newIndex);
    // The stack of the object's scene; outside a scene the undo manager's
    // current stack (possibly none).
    static KRUndoRedoStack* __getUndoRedoStack(KRSceneObject* object);

    // ---- Properties ----
    unsigned int getUId() const { return m_uid; }
    void setUId(unsigned int uid) { m_uid = uid; }
    const KRMatrix4d& getPlacementMatrix() const { return m_placement; }
    void setPlacementMatrix(const KRMatrix4d& placement) { m_placement = placement; }
    // False outside a scene (out is then the own placement).
    bool getGlobalPlacementMatrix(KRMatrix4d& out) const;
    const KRStringW& getUserName() const { return m_userName.getValue(); }
    void setUserName(const KRStringW& name) { m_userName.setValue(name, nullptr); }
    void swapUserName(KRStringW& name) { m_userName.swapValue(name); }
    unsigned int getFlags() const { return m_flags; }
    void setFlags(unsigned int flags) { m_flags = flags; }
    bool isVisible() const { return (m_flags & kVisibleFlag) != 0; }
    bool isSelected() const { return (m_flags & kSelectedFlag) != 0; }
    bool isExpanded() const { return (m_flags & kExpandedFlag) != 0; }
    void setExpanded(bool on) { setFlag(kExpandedFlag, on); }
    // Signals the scene even when the bit does not change.
    void setVisibility(bool on);
    // Written by the selection manager.
    void setSelectedFlag(bool on) { setFlag(kSelectedFlag, on); }
    KRParamPool& getParams() { return m_params; }
    const KRParamPool& getParams() const { return m_params; }
    bool hasFilepath() const;
    KRStringW getFilePath() const;
    void setFilePath(const KRStringW& path);

    // ---- Components ----
    void addComponent(KRSOComponent* component);
    bool rmvComponent(KRSOComponent* component);
    KRSOComponent* getComponent(const KRStringC& name) const;
    int getNumComponents() const { return static_cast<int>(m_components.size()); }

    // ---- Listeners and signals ----
    void addSOListener(KRSOListener* listener);
    void removeSOListener(KRSOListener* listener);
    const KRListenerArray<KRSOListener>& getSOListeners() const { return m_listeners; }
    // Nothing while a native file is loading.
    void signalSOContentChanged(KRSOContentChangedEvent& event);
    void signalSOContentChanged(unsigned int code);

private:
    void setFlag(unsigned int bit, bool on);
    void handleInsertedUIds_Rec(KRScene& scene, KRSceneObject& object);
    void readChildren(KRNativeFormatIO& io, const KRArray<unsigned int>& childUIds, bool& ok);
    bool readPlacement(const KRBinaryFile& file, int sceneObjectVersion);

    KRListenerArray<KRSOListener> m_listeners;
    KRMatrix4d m_placement;
    KRStringParam m_userName;
    KRParamPool m_params;
    KRArray<KRCountedPtr<KRSOComponent>> m_components;
    unsigned int m_flags = kVisibleFlag;
    KRArray<KRCountedPtr<KRSceneObject>> m_children;
    KRSceneObject* m_parent = nullptr;
    unsigned int m_uid = kNoUId;
};
